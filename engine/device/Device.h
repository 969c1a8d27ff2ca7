#pragma once
// Facts about the device the program runs on: network reachability, model, a stable
// unique identifier and the user's locale. The desktop answers honestly; tests install
// a FakeDeviceFacts (engine/device/FakeDevice.h) to script them.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

enum class NetworkReachability { None = 0, Carrier = 1, LocalNetwork = 2 };

class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;
  virtual NetworkReachability Reachability() const = 0;
  virtual std::string Model() const = 0;
  // Stable across runs on the same machine; never the raw machine id.
  virtual std::string UniqueIdentifier() const = 0;
  // The user's locale as the system names it, e.g. "de_DE.UTF-8"; empty when unset.
  virtual std::string Locale() const = 0;
};

// The last reachability answer, worked out again only after a change notice: any message
// waiting on `noticeFd` (the desktop's is a route netlink socket subscribed to the kernel's
// link and address changes). A query without a new notice costs one non-blocking read.
// Without a notice descriptor (-1), or once reading it fails, every query works it out.
// Thread-safe.
class ReachabilityCache {
 public:
  // Takes ownership of `noticeFd`.
  explicit ReachabilityCache(int noticeFd) : fd_(noticeFd) {}
  ~ReachabilityCache();
  ReachabilityCache(const ReachabilityCache&) = delete;
  ReachabilityCache& operator=(const ReachabilityCache&) = delete;

  NetworkReachability Get(const std::function<NetworkReachability()>& compute);
  // A route netlink socket for link and address changes, or -1 when the system refuses one.
  static int OpenLinkNotices();

 private:
  std::mutex mutex_;
  int fd_;
  bool known_ = false;
  NetworkReachability answer_ = NetworkReachability::None;
};

// The desktop: reachability from the network interfaces that are up (a non-loopback
// interface with an address counts as a local network; there is no carrier data), listed
// again only when the kernel reports a change; the model from the firmware's product name,
// the identifier from an app-specific hash of the machine id (or a random id kept in the
// preference store when there is none), the locale from LC_ALL, LC_MESSAGES and LANG.
class DesktopDeviceFacts : public DeviceFacts {
 public:
  DesktopDeviceFacts();
  NetworkReachability Reachability() const override;
  std::string Model() const override;
  std::string UniqueIdentifier() const override;
  std::string Locale() const override;

 private:
  std::shared_ptr<ReachabilityCache> reachability_;
  mutable std::once_flag idOnce_;  // the identifier is worked out on first use
  mutable std::string id_;
};

// Process-wide access to the current facts (the desktop ones unless replaced).
class Device {
 public:
  static const DeviceFacts& Facts();
  // nullptr restores the desktop facts.
  static void SetFacts(std::shared_ptr<const DeviceFacts> facts);

  static NetworkReachability Reachability() { return Facts().Reachability(); }
  static bool HasNetwork() { return Reachability() != NetworkReachability::None; }
  static std::string Model() { return Facts().Model(); }
  static std::string UniqueIdentifier() { return Facts().UniqueIdentifier(); }
  static std::string Locale() { return Facts().Locale(); }
};

}  // namespace engine
