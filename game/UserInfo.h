#pragma once
// The game side's user record; account data lives in the SDK's account records.
struct UserInfo {};
