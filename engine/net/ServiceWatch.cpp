/*
 * Reduces request outcomes to log lines using two fields: Failed sets down_ and address_, and
 * Answered clears down_ alone.
 */
#include "engine/net/ServiceWatch.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

namespace engine {

ServiceWatch::ServiceWatch(std::string prefix, std::string name, std::string meanwhile)
    : prefix_(std::move(prefix)), name_(std::move(name)), meanwhile_(std::move(meanwhile)) {}

// Failures at A, A, then B return true, false, true; the switch to B logs no recovery for A.
bool ServiceWatch::Failed(std::string_view url, bool untrusted) {
  std::string address = UrlAddress(url);
  // Another address is another service: an outage of the old one says nothing about it.
  if (down_ && address == address_) return false;
  address_ = std::move(address);
  down_ = true;
  const char* state = untrusted ? " not trusted (its certificate fails verification); " : " not reachable; ";
  log::Warning(prefix_ + name_ + " " + address_ + state + meanwhile_);
  return true;
}

bool ServiceWatch::Answered(std::string_view url) {
  // The address is not compared: an answer from a different one ends the outage too.
  if (!down_) return false;
  down_ = false;
  const std::string address = UrlAddress(url);
  // Falls back to the address that failed when `url` yields none.
  log::Info(prefix_ + name_ + " " + (address.empty() ? address_ : address) + " reachable again");
  return true;
}

}  // namespace engine
