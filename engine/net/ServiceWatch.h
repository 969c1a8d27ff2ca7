#pragma once
// Whether a remote service answers, told once per change rather than once per request: the
// first request that cannot reach it logs one warning naming the service, its address and
// what happens meanwhile ("log server 127.0.0.1:8080 not reachable; reports kept, retrying");
// the first answer after that logs one info line that it is back. Main thread only.
#include <string>
#include <string_view>

namespace engine {

class ServiceWatch {
 public:
  // `prefix` starts both lines (the caller's log tag, or empty); `name` names the service ("log
  // server"); `meanwhile` says what happens while it is down ("reports kept, retrying").
  ServiceWatch(std::string prefix, std::string name, std::string meanwhile);

  // A request to `url` got no answer (`untrusted`: the peer's certificate failed verification,
  // which the warning says instead of "not reachable"). True when this starts an outage (the
  // warning was logged now); false while the service is already known to be down.
  bool Failed(std::string_view url, bool untrusted = false);
  // A request to `url` was answered (with any status). True when this ends an outage.
  bool Answered(std::string_view url);
  bool Down() const { return down_; }
  // "host:port" of the last address seen.
  const std::string& Address() const { return address_; }

 private:
  std::string prefix_, name_, meanwhile_;
  std::string address_;
  bool down_ = false;
};

}  // namespace engine
