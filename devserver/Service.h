#pragma once
// How a service of the dev server plugs in. A service is one .cpp file in this folder that
// registers a setup function:
//
//   #include "devserver/Service.h"
//   namespace devserver {
//   namespace {
//   void Setup(ServiceContext& ctx) {
//     ctx.store.Execute("CREATE TABLE IF NOT EXISTS ...");          // its own tables
//     const Json cfg = ctx.Setting("accounts", {{"code", "123456"}}); // its settings section
//     ctx.Route(Method::Post, "/ums/api/login", [&ctx](const Request& req, Response& res) {...});
//   }
//   }  // namespace
//   DEVSERVER_SERVICE(accounts, Setup);
//   }  // namespace devserver
//
// Setup runs once at start, before the listeners open; handlers run on the listeners'
// worker threads (the store serialises its own calls). Routes are HTTPS-only unless added
// with `Listener::Both`, which also serves them on the plain HTTP port.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devserver/Store.h"

namespace devserver {

using Json = nlohmann::ordered_json;
using Request = httplib::Request;
using Response = httplib::Response;
using Handler = std::function<void(const Request&, Response&)>;

enum class Method { Get, Post, Delete };
enum class Listener { Secure, Both };

// Query or form text split into (name, value) pairs, percent-decoded ("+" is a space), in
// the order they appear.
std::vector<std::pair<std::string, std::string>> ParseFields(std::string_view text);
// The raw query of a request target ("/a?b=1" gives "b=1"; none gives "").
std::string QueryOf(const std::string& target);

class ServiceContext {
 public:
  ServiceContext(Store& store, std::filesystem::path dataDir);

  Store& store;
  const std::filesystem::path dataDir;

  // The settings section `name` of settings.json in the data folder: the file's values
  // over `defaults`. Missing members are written back to the file, so a developer finds
  // every setting there after the first start.
  Json Setting(const std::string& name, const Json& defaults);

  void Route(Method method, const std::string& pattern, Handler handler, Listener listener = Listener::Secure);

  // Keeps one request in the shared event list that "/_events" shows; `fields` are the
  // request's parameters as the service reads them. Returns the event's id.
  std::int64_t RecordEvent(const std::string& service, const Request& req,
                           const std::vector<std::pair<std::string, std::string>>& fields);

  // The listeners' setup (main.cpp).
  struct RouteEntry {
    Method method;
    std::string pattern;
    Handler handler;
    Listener listener;
  };
  const std::vector<RouteEntry>& Routes() const { return routes_; }

 private:
  std::vector<RouteEntry> routes_;
  std::mutex settingsMutex_;
};

using ServiceSetup = void (*)(ServiceContext&);

struct ServiceEntry {
  const char* name;
  ServiceSetup setup;
};

// Every registered service, in name order (so the start is the same on every run).
std::vector<ServiceEntry> Services();

struct ServiceRegistration {
  ServiceRegistration(const char* name, ServiceSetup setup);
};

#define DEVSERVER_SERVICE(name, setup) \
  static const ::devserver::ServiceRegistration devserver_service_##name{#name, setup}

// Sends `body` as a JSON reply with `status`.
void ReplyJson(Response& res, const Json& body, int status = 200);

}  // namespace devserver
