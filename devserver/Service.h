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
// with `Listener::Both`, which also serves them on the plain HTTP port. A request body is
// at most `Limits::bodyBytes` unless the route names its own limit; a JSON body is read
// with `ParseJsonBody`, which refuses nesting deeper than `Limits::jsonDepth`.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// What a request may be, and how long a connection may take to send it (the "server"
// section of settings.json).
struct Limits {
  std::size_t bodyBytes = 1 << 20;      // a route's body unless it sets its own
  std::size_t headerBytes = 16 * 1024;  // request line and headers together
  std::size_t headerCount = 100;
  int jsonDepth = 64;                   // arrays and objects inside each other
  double readSeconds = 10;              // a whole request, from the connection's start
  double idleSeconds = 5;               // silence before a request is complete
  std::size_t connections = 1000;       // open at once; the oldest unfinished one gives way
};

// The settings section `name` of settings.json in `dataDir`: the file's values over
// `defaults`; missing members are written back to the file. Throws std::runtime_error when
// the file is not a JSON object or cannot be written.
nlohmann::ordered_json LoadSetting(const std::filesystem::path& dataDir, const std::string& name,
                                   const nlohmann::ordered_json& defaults);
// The "server" section as limits.
Limits ReadLimits(const std::filesystem::path& dataDir);

// Query or form text split into (name, value) pairs, percent-decoded ("+" is a space), in
// the order they appear.
std::vector<std::pair<std::string, std::string>> ParseFields(std::string_view text);
// The raw query of a request target ("/a?b=1" gives "b=1"; none gives "").
std::string QueryOf(const std::string& target);

// `text` fit for one log line: control characters (C0, DEL, C1), backslashes and bytes that
// are not UTF-8 are written as \n, \t, \\ or \xNN, so nothing a client sends starts a line of
// its own or reaches the terminal as an escape sequence.
std::string LogText(std::string_view text);

// A JSON document no deeper than `maxDepth`; none (with `error` set) when it is not JSON or
// nests deeper. The depth is checked before any value is built.
[[nodiscard]] std::optional<nlohmann::ordered_json> ParseJsonBody(std::string_view text, int maxDepth, std::string* error = nullptr);

// A short remark about the request being handled, added to its line in the server's log
// (each request is one line). Handlers call it on their worker thread.
void NoteForLog(const std::string& text);
// Takes (and clears) the remark of the request handled on this thread.
std::string TakeLogNote();

class ServiceContext {
 public:
  // `events`: where the JSON lines meant for a developer go (standard output; none: dropped).
  ServiceContext(Store& store, std::filesystem::path dataDir, Limits limits = {}, std::ostream* events = nullptr);

  Store& store;
  const std::filesystem::path dataDir;
  const Limits limits;

  // Writes one JSON line to the developer's output (a verification code, for example).
  void Announce(const nlohmann::ordered_json& line);

  // Keeps `object` as long as the context (a service's state its routes refer to).
  template <class T>
  T& Keep(std::unique_ptr<T> object) {
    T& ref = *object;
    kept_.push_back(std::shared_ptr<void>(std::move(object)));
    return ref;
  }

  // The settings section `name` of settings.json in the data folder: the file's values
  // over `defaults`. Missing members are written back to the file, so a developer finds
  // every setting there after the first start.
  Json Setting(const std::string& name, const Json& defaults);

  // `bodyLimit` 0: `limits.bodyBytes`.
  void Route(Method method, const std::string& pattern, Handler handler, Listener listener = Listener::Secure,
             std::size_t bodyLimit = 0);
  // The body limit of the route `method` `path` (decoded, without query); the default for
  // a path no route serves.
  std::size_t BodyLimit(std::string_view method, std::string_view path) const;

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
    std::size_t bodyLimit;
  };
  const std::vector<RouteEntry>& Routes() const { return routes_; }

 private:
  std::vector<RouteEntry> routes_;
  std::mutex settingsMutex_;
  std::mutex eventsMutex_;
  std::ostream* events_;
  std::vector<std::shared_ptr<void>> kept_;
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
