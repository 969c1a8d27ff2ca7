#pragma once
// The SDK's services (geolocation, account server, event log, the partners' collectors) as a
// loopback collector in this process, reached through a copy of the shipped SDK configuration
// asset that names it, in an asset root searched first: a benchmark that plays the real screens
// measures our code, start-up and uploads included, not connections to a local server that is
// not running nor name lookups of hosts that cannot be reached. Header only (see LoopbackServer.h).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/LoopbackServer.h"
#include "engine/core/Resources.h"
#include "sdk/core/Define.h"

namespace sfbench {

class ServicesCollector {
 public:
  ServicesCollector()
      : server_(Answer), dir_(std::filesystem::temp_directory_path() / ("sf_bench_services_" + std::to_string(::getpid()))) {
    const std::optional<std::string> shipped = engine::Resources::LoadText(com::qarn::sdk::Define::CONFIG_ASSET_NAME);
    nlohmann::ordered_json config = nlohmann::ordered_json::parse(shipped.value_or("{}"), nullptr, false);
    if (!config.is_object()) config = nlohmann::ordered_json::object();
    // Every service address of the shipped file ("...Url") keeps its path on the collector.
    for (auto& [key, value] : config.items()) {
      if (!key.ends_with("Url") || !value.is_string()) continue;
      const std::string url = value.get<std::string>();
      const std::size_t host = url.find("://");
      if (host == std::string::npos) continue;
      const std::size_t path = url.find('/', host + 3);
      value = server_.Base() + (path == std::string::npos ? std::string() : url.substr(path));
    }
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / (std::string(com::qarn::sdk::Define::CONFIG_ASSET_NAME) + ".json")) << config.dump(2);
    UseRoot();
  }
  // Puts the configuration's root first again (after a reset of the process state).
  void UseRoot() const {
    std::vector<std::filesystem::path> roots = engine::Resources::Roots();
    if (!roots.empty() && roots.front() == dir_) return;
    roots.insert(roots.begin(), dir_);
    engine::Resources::SetRoots(std::move(roots));
  }
  ~ServicesCollector() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ServicesCollector(const ServicesCollector&) = delete;
  ServicesCollector& operator=(const ServicesCollector&) = delete;

 private:
  // The geolocation call gets a location record, every other request an empty JSON object.
  static void Answer(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/api/client") {
      res.set_content(R"({"ip":"127.0.0.1","country_code":"DE","country":"Germany","state":"Berlin","city":"Berlin"})",
                      "application/json");
    } else {
      res.set_content("{}", "application/json");
    }
  }

  LoopbackServer server_;
  std::filesystem::path dir_;
};

}  // namespace sfbench
