#pragma once
// Registers the ad components for scenes and wires the ad folder as the game's ad outlet
// (game/Outlets.h). Idempotent.
//
// Authored fields: AdManager: IsDebug, RewardAdUnit, InsertAdUnit, BannerAdUnit, RewardAdDelay ·
// TableManager: AdCfg (a configuration asset path, e.g. "Config/AdCfg")
void RegisterAdTypes();
