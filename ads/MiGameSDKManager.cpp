#include "ads/MiGameSDKManager.h"

MiGameSDKManager& MiGameSDKManager::Instance() {
  static MiGameSDKManager instance;
  return instance;
}

void MiGameSDKManager::LogEvent(const std::string&, const std::string&, int) {}
