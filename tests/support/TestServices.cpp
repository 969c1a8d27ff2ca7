#include "tests/support/TestServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#include "engine/core/Resources.h"

namespace sftest {
namespace {

constexpr const char* kConfigFile = "QarnSDK-Config.json";

// A socket bound to 127.0.0.1 on a free port and never put to listen: connections get a
// refusal (RST), and the port stays this process's until it ends.
struct HeldPort {
  int fd = -1;
  int port = 0;
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("tests: cannot hold a loopback port");
    }
    port = ntohs(address.sin_port);
  }
};

// "scheme://host[:port]/path" -> RefusingBase() + "/path"; other text as it is.
std::string Moved(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos || (url.rfind("http", 0) != 0)) return url;
  const std::size_t path = url.find('/', scheme + 3);
  return RefusingBase() + (path == std::string::npos ? "" : url.substr(path));
}

// The folder with the layer's configuration; removed at exit by the process that made it
// (a forked child that exits leaves it).
struct Layer {
  std::filesystem::path dir;
  pid_t owner = ::getpid();
  Layer() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() /
          ("sftest-services-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    // The shipped configuration as the roots have it, every address moved.
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    for (const std::filesystem::path& root : engine::Resources::Roots()) {
      std::ifstream in(root / kConfigFile);
      if (!in) continue;
      config = nlohmann::ordered_json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                                             nullptr, false);
      break;
    }
    if (!config.is_object()) config = nlohmann::ordered_json::object();
    for (auto& [name, value] : config.items()) {
      if (name.ends_with("Url") && value.is_string()) value = Moved(value.get<std::string>());
    }
    // Members the asset leaves out take the SDK's defaults, which name the shipped ports too.
    const std::pair<const char*, const char*> defaults[] = {
        {"WebUrl", "/ums"}, {"TracerReportUrl", "/api/client_log"}, {"LocationUrl", "/api/client"}};
    for (const auto& [name, path] : defaults) {
      if (!config.contains(name)) config[name] = RefusingBase() + path;
    }
    std::ofstream(dir / kConfigFile) << config.dump(2) << "\n";
  }
  ~Layer() {
    if (::getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

int RefusingPort() {
  static const HeldPort held;
  return held.port;
}

std::string RefusingBase() { return "http://127.0.0.1:" + std::to_string(RefusingPort()); }

const std::filesystem::path& ServiceLayer() {
  static const Layer layer;
  return layer.dir;
}

std::string WithServiceLayer(const std::string& roots) {
  return ServiceLayer().string() + (roots.empty() ? "" : ":" + roots);
}

void PutServiceLayerFirst() {
  static const bool done = [] {
    std::string roots;
    for (const std::filesystem::path& root : engine::Resources::Roots()) {
      roots += (roots.empty() ? "" : ":") + root.string();
    }
    ::setenv("SF_ASSETS", WithServiceLayer(roots).c_str(), 1);
    engine::Resources::SetRoots(engine::Resources::SplitRoots(std::getenv("SF_ASSETS")));
    return true;
  }();
  (void)done;
}

}  // namespace sftest
