#pragma once
// The SDK's service objects (partner adapters) the host creates once at start-up, and the
// engine notifications it forwards to them. A class is marked by deriving from
// HoldOnInitAttribute (the mark is inherited) and listed in the host's registry
// (HoldList.cpp) with its constructor that takes the host.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace com::qarn::sdk {

class QarnSDK;

class HoldOnInitAttribute {
 public:
  virtual ~HoldOnInitAttribute() = default;
};

class IAppliationPauseInterface {
 public:
  virtual ~IAppliationPauseInterface() = default;
  virtual void OnApplicationPause(bool pause) = 0;
};

class IAppliationQuitInterface {
 public:
  virtual ~IAppliationQuitInterface() = default;
  virtual void OnApplicationQuit() = 0;
};

// One marked class: its name and its constructor taking the host. A constructor that
// throws makes the host skip the class with a warning.
struct HoldOnInitClass {
  std::string name;
  std::function<std::shared_ptr<HoldOnInitAttribute>(QarnSDK& host)> create;
};

// Every marked class, in the order the host creates them.
std::vector<HoldOnInitClass> HoldOnInitClasses();
// Replaces the registry's answer (an empty function, or a reset of the engine state, restores
// the marked classes above), e.g. to run the host with other services.
void SetHoldOnInitClasses(std::function<std::vector<HoldOnInitClass>()> classes);

}  // namespace com::qarn::sdk
