#pragma once
// The ad and event facade the screens and the player controller call. No ad network is
// attached in this build: readiness answers false, requests do nothing and their callbacks are
// never called, so every video offer's plain alternative is what the player uses. Init calls
// its callback at once. No operation can fail.
#include <functional>
#include <string>

#include "game/Defines.h"

class MiGameSDK;

class MiGameSDKManager {
 public:
  using AdTrigger = Defines::SenData::AdTrigger;

  // Created on first use; lives for the process.
  static MiGameSDKManager& Instance();

  // Keeps the callback and, when it is set, calls it before returning.
  void Init(std::function<void()> onInitBack);
  bool IsVideoAdReady(AdTrigger trigger);
  // Never calls onReward.
  void ShowVideoAd(AdTrigger trigger, std::function<void()> onReward);
  bool IsInterAdReady();
  // Never calls onClose.
  void ShowInterAd(AdTrigger trigger, std::function<void()> onClose);
  void LoadInterAd();
  void LoadBanner(int pos);
  void ShowBanner();
  void HideBanner();
  void DestoryBanner();
  void LogEvent(const std::string& eventName, const std::string& eventTag, int val);

  // The wrapper, fetched on first use.
  MiGameSDK& GetMiGameSDK();

  std::function<void()> m_OnInitBack;
  // Hears every event handed to LogEvent (which sends it nowhere): for tools and tests.
  std::function<void(const std::string& eventName, const std::string& eventTag, int val)> onLogEvent;

 private:
  MiGameSDK* m_MiGameSDK = nullptr;
};
