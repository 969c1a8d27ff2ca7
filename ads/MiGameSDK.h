#pragma once
// The ad SDK wrapper under the facade. No ad network is attached: nothing is ever ready.
class MiGameSDK {
 public:
  // Created on first use; lives for the process.
  static MiGameSDK& Instance();
  bool IsInterAdReady() const { return false; }
  bool IsVideoAdReady() const { return false; }
};
