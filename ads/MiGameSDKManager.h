#pragma once
// The ad and event facade. No ad network is attached in this build.
#include <string>

class MiGameSDKManager {
 public:
  static MiGameSDKManager& Instance();
  void LogEvent(const std::string& eventName, const std::string& eventTag, int val);
};
