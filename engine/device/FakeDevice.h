#pragma once
// Scriptable device facts and browser for tests: set the fields, install with
// ScopedFakeDevice / ScopedFakeBrowser.
#include <memory>
#include <string>
#include <vector>

#include "engine/device/Browser.h"
#include "engine/device/Device.h"

namespace engine {

class FakeDeviceFacts : public DeviceFacts {
 public:
  NetworkReachability reachability = NetworkReachability::LocalNetwork;
  std::string model = "Test Device";
  std::string uniqueIdentifier = "test-device-0001";
  std::string locale = "en_US.UTF-8";

  NetworkReachability Reachability() const override { return reachability; }
  std::string Model() const override { return model; }
  std::string UniqueIdentifier() const override { return uniqueIdentifier; }
  std::string Locale() const override { return locale; }
};

// Records every address it is asked to open; answers `result`.
class FakeBrowser : public Browser {
 public:
  std::vector<std::string> opened;
  bool result = true;
  [[nodiscard]] bool Open(const std::string& url) override {
    opened.push_back(url);
    return result;
  }
};

// Installs a fresh fake for its lifetime and restores the desktop one afterwards
// (`Install(nullptr)` restores it).
template <class Fake, void (*Install)(std::shared_ptr<Fake>)>
class ScopedFake {
 public:
  ScopedFake() : fake_(std::make_shared<Fake>()) { Install(fake_); }
  ~ScopedFake() { Install(nullptr); }
  ScopedFake(const ScopedFake&) = delete;
  ScopedFake& operator=(const ScopedFake&) = delete;
  // Installs the same fake again (after a reset of the engine state dropped it).
  void Reinstall() const { Install(fake_); }
  Fake& operator*() const { return *fake_; }
  Fake* operator->() const { return fake_.get(); }

 private:
  std::shared_ptr<Fake> fake_;
};

namespace fake_detail {
inline void InstallFacts(std::shared_ptr<FakeDeviceFacts> facts) { Device::SetFacts(std::move(facts)); }
inline void InstallBrowser(std::shared_ptr<FakeBrowser> browser) { Browser::SetCurrent(std::move(browser)); }
}  // namespace fake_detail

using ScopedFakeDevice = ScopedFake<FakeDeviceFacts, &fake_detail::InstallFacts>;
using ScopedFakeBrowser = ScopedFake<FakeBrowser, &fake_detail::InstallBrowser>;

}  // namespace engine
