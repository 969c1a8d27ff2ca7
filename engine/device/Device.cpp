/*
 * Answers questions about the machine from system files, the environment and the kernel.
 * Device::Facts returns the installed facts object, a DesktopDeviceFacts until SetFacts swaps it.
 * Its reachability goes through a ReachabilityCache, which scans the interfaces again only after a
 * kernel notice as long as its netlink socket works. Its id is a hash made from the machine id, or
 * else a random id kept in Prefs.
 */
#include "engine/device/Device.h"
#include "engine/core/EngineState.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/crypto/Crypto.h"
#include "engine/store/Prefs.h"

namespace engine {

namespace {

// The key of the app-specific hash, so that the machine id itself never leaves this file.
constexpr std::string_view kIdPurpose = "stepfight.device-id";
constexpr std::string_view kStoredIdKey = "engine.device.id";

std::string Trim(std::string text) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  while (!text.empty() && !notSpace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && !notSpace(static_cast<unsigned char>(text[start]))) ++start;
  // Text that is all white space gives an empty string, which MachineId and Model treat as no
  // answer.
  return text.substr(start);
}

std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return Trim(line);
}

std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = ReadFirstLine(path);
    if (!id.empty()) return id;
  }
  return {};
}

// The id is saved on first use, so later runs read the same one back. When no random bytes can be
// had, it returns an empty string and stores nothing.
std::string StoredRandomId() {
  std::string id = Prefs::GetString(kStoredIdKey);
  if (!id.empty()) return id;
  std::uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  id = crypto::ToHex(bytes);
  Prefs::SetString(kStoredIdKey, id);
  return id;
}

std::mutex& FactsMutex() {
  static std::mutex m;
  return m;
}

struct FactsState {
  std::shared_ptr<const DeviceFacts> facts = std::make_shared<DesktopDeviceFacts>();
};
std::shared_ptr<const DeviceFacts>& Current() { return EngineState::Part<FactsState>().facts; }

}  // namespace

ReachabilityCache::~ReachabilityCache() {
  if (fd_ >= 0) ::close(fd_);
}

// Subscribes to link changes and to IPv4 and IPv6 address changes. A result of -1 makes the cache
// work without notices.
int ReachabilityCache::OpenLinkNotices() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

NetworkReachability ReachabilityCache::Get(const std::function<NetworkReachability()>& compute) {
  std::lock_guard lock(mutex_);
  // Without a socket nothing would tell that a kept answer is stale, so it is worked out on each
  // call.
  if (fd_ < 0) return compute();
  // Notices are drained before the answer is worked out: a change after that read leaves a
  // notice for the next query.
  bool changed = !known_;
  char buffer[4096];
  // What a notice says is ignored; its arrival is enough. The limit keeps a steady stream of
  // notices from holding the caller here; those left over make the next query compute again.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n >= 0) {
      changed = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    if (errno == ENOBUFS) {  // the kernel dropped notices: something changed
      changed = true;
      continue;
    }
    ::close(fd_);
    // After any other error the socket is given up, and later calls take the uncached path above.
    fd_ = -1;
    return compute();
  }
  if (changed) {
    answer_ = compute();
    known_ = true;
  }
  return answer_;
}

DesktopDeviceFacts::DesktopDeviceFacts()
    : reachability_(std::make_shared<ReachabilityCache>(ReachabilityCache::OpenLinkNotices())) {}

namespace {

NetworkReachability InterfacesReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::None;
  bool reachable = false;
  for (ifaddrs* it = list; it && !reachable; it = it->ifa_next) {
    // An interface may be listed without an address.
    if (!it->ifa_addr) continue;
    const int family = it->ifa_addr->sa_family;
    const bool up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
    // The loop stops at the first running, non-loopback interface with an IP address. This shows a
    // local network, not that the internet can be reached.
    reachable = up && !(it->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
  }
  freeifaddrs(list);
  return reachable ? NetworkReachability::LocalNetwork : NetworkReachability::None;
}

}  // namespace

NetworkReachability DesktopDeviceFacts::Reachability() const { return reachability_->Get(InterfacesReachability); }

std::string DesktopDeviceFacts::Model() const {
  std::string product = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
  if (!product.empty()) return product;
  utsname names{};
  if (uname(&names) == 0) return std::string("Desktop ") + names.machine;
  return "Desktop";
}

std::string DesktopDeviceFacts::UniqueIdentifier() const {
  // Worked out once per object, with concurrent callers waiting for the result; id_ does not
  // change afterwards and is read without a lock. An empty result is kept too.
  std::call_once(idOnce_, [this] {
    const std::string machine = MachineId();
    if (machine.empty()) {
      id_ = StoredRandomId();
      return;
    }
    // The machine id is the HMAC key and kIdPurpose the data. The first 16 of the 32 bytes give 32
    // hex digits, the same length as the random id.
    auto mac = crypto::HmacSha256(crypto::AsBytes(machine), crypto::AsBytes(kIdPurpose));
    id_ = crypto::ToHex(crypto::ByteView(mac).first(16));
  });
  return id_;
}

std::string DesktopDeviceFacts::Locale() const {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable that is set and not empty wins: with LC_ALL="" and LANG="de_DE.UTF-8" the
    // result is "de_DE.UTF-8".
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

const DeviceFacts& Device::Facts() {
  std::lock_guard lock(FactsMutex());
  return *Current();
}

void Device::SetFacts(std::shared_ptr<const DeviceFacts> facts) {
  std::lock_guard lock(FactsMutex());
  // Passing null installs a new DesktopDeviceFacts, with its own notice socket and an id still to
  // be worked out.
  Current() = facts ? std::move(facts) : std::make_shared<DesktopDeviceFacts>();
}

}  // namespace engine
