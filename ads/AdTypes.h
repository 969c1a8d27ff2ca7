#pragma once
// Registers the ad components for scenes. Idempotent.
//
// Authored fields: AdManager: IsDebug, RewardAdUnit, InsertAdUnit, BannerAdUnit, RewardAdDelay ·
// TableManager: AdCfg (a configuration asset path, e.g. "Config/AdCfg")
void RegisterAdTypes();
