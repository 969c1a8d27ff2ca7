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

// Installs a fresh fake for its lifetime and restores the desktop facts afterwards.
class ScopedFakeDevice {
 public:
  ScopedFakeDevice() : fake_(std::make_shared<FakeDeviceFacts>()) { Device::SetFacts(fake_); }
  ~ScopedFakeDevice() { Device::SetFacts(nullptr); }
  ScopedFakeDevice(const ScopedFakeDevice&) = delete;
  ScopedFakeDevice& operator=(const ScopedFakeDevice&) = delete;
  FakeDeviceFacts& operator*() const { return *fake_; }
  FakeDeviceFacts* operator->() const { return fake_.get(); }

 private:
  std::shared_ptr<FakeDeviceFacts> fake_;
};

// Records every address it is asked to open; answers `result`.
class FakeBrowser : public Browser {
 public:
  std::vector<std::string> opened;
  bool result = true;
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return result;
  }
};

class ScopedFakeBrowser {
 public:
  ScopedFakeBrowser() : fake_(std::make_shared<FakeBrowser>()) { Browser::SetCurrent(fake_); }
  ~ScopedFakeBrowser() { Browser::SetCurrent(nullptr); }
  ScopedFakeBrowser(const ScopedFakeBrowser&) = delete;
  ScopedFakeBrowser& operator=(const ScopedFakeBrowser&) = delete;
  FakeBrowser& operator*() const { return *fake_; }
  FakeBrowser* operator->() const { return fake_.get(); }

 private:
  std::shared_ptr<FakeBrowser> fake_;
};

}  // namespace engine
