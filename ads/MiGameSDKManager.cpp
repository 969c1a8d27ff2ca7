#include "ads/MiGameSDKManager.h"

#include "ads/MiGameSDK.h"
#include "engine/core/EngineState.h"

MiGameSDKManager& MiGameSDKManager::Instance() { return engine::EngineState::Part<MiGameSDKManager>(); }

MiGameSDK& MiGameSDKManager::GetMiGameSDK() {
  // The pointer is borrowed from the wrapper's own static, so the manager must not delete it.
  if (m_MiGameSDK == nullptr) m_MiGameSDK = &MiGameSDK::Instance();
  return *m_MiGameSDK;
}

void MiGameSDKManager::Init(std::function<void()> onInitBack) {
  // A second Init replaces the kept callback and calls the new one.
  m_OnInitBack = std::move(onInitBack);
  if (m_OnInitBack) m_OnInitBack();
}

bool MiGameSDKManager::IsVideoAdReady(AdTrigger) { return false; }
void MiGameSDKManager::ShowVideoAd(AdTrigger, std::function<void()>) {}
bool MiGameSDKManager::IsInterAdReady() { return false; }
void MiGameSDKManager::ShowInterAd(AdTrigger, std::function<void()>) {}
void MiGameSDKManager::LoadInterAd() {}
void MiGameSDKManager::LoadBanner(int) {}
void MiGameSDKManager::ShowBanner() {}
void MiGameSDKManager::HideBanner() {}
void MiGameSDKManager::DestoryBanner() {}
void MiGameSDKManager::LogEvent(const std::string& eventName, const std::string& eventTag, int val) {
  if (onLogEvent) onLogEvent(eventName, eventTag, val);
}
