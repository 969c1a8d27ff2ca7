// The maker's log server: every report to "/api/client_log" is kept, and "/_events" lists
// what every service of the dev server received (JSON), for a developer's eyes and tests.
//   GET    /_events?service=log&since=ID&limit=N   events after ID (default 0), oldest first,
//                                                  at most N (default 1000, at most 10000);
//                                                  a bad ID or N is 400 naming it
//   DELETE /_events                                forgets every event
// A page cut short by the limit says where the next starts: {"events": […], "next_since": ID};
// asking again with since=ID gives the rest. Both are served on the plain HTTP port as well as
// on HTTPS, as the log server is.
#include "devserver/Service.h"

#include <charconv>
#include <limits>
#include <optional>

namespace devserver {
namespace {

constexpr std::int64_t kDefaultLimit = 1000;
constexpr std::int64_t kMaxLimit = 10000;

// The whole-number query parameter `name` (`fallback` when absent); none, with `error`, when it
// is not a whole number from `min` to `max`.
std::optional<std::int64_t> WholeParam(const Request& req, const char* name, std::int64_t min, std::int64_t max,
                                       std::int64_t fallback, std::string& error) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    error = std::string(name) + ": a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    return std::nullopt;
  }
  return value;
}

Json EventList(Store& store, const Request& req, std::int64_t since, std::int64_t limit) {
  const std::string service = req.has_param("service") ? req.get_param_value("service") : "";
  // One row more than the page tells whether another page follows.
  const auto rows = store.Query(
      "SELECT id, service, method, path, query, fields, body, content_type, received_ms FROM events"
      " WHERE id > ? AND (? = '' OR service = ?) ORDER BY id LIMIT ?",
      {since, service, service, limit + 1});
  const bool more = static_cast<std::int64_t>(rows.size()) > limit;
  Json events = Json::array();
  for (std::size_t i = 0; i < rows.size() && static_cast<std::int64_t>(i) < limit; ++i) {
    const DbRow& row = rows[i];
    Json e;
    e["id"] = Store::Int(row[0]);
    e["service"] = Store::Text(row[1]);
    e["method"] = Store::Text(row[2]);
    e["path"] = Store::Text(row[3]);
    e["query"] = Store::Text(row[4]);
    const Json fields = Json::parse(Store::Text(row[5]), nullptr, false);
    e["fields"] = fields.is_array() ? fields : Json::array();
    Json params = Json::object();
    for (const Json& pair : e["fields"]) {
      if (pair.is_array() && pair.size() == 2) params[pair[0].get<std::string>()] = pair[1];
    }
    e["params"] = std::move(params);
    e["body"] = Store::Text(row[6]);
    e["content_type"] = Store::Text(row[7]);
    e["received_ms"] = Store::Int(row[8]);
    events.push_back(std::move(e));
  }
  Json list{{"events", std::move(events)}};
  if (more) list["next_since"] = list["events"].back()["id"];
  return list;
}

void Setup(ServiceContext& ctx) {
  Store& store = ctx.store;
  auto report = [&ctx](const Request& req, Response& res) {
    // The client does not read the reply; a small JSON acknowledgement serves a human.
    const std::int64_t id = ctx.RecordEvent("log", req, ParseFields(QueryOf(req.target)));
    ReplyJson(res, Json{{"success", true}, {"id", id}});
  };
  ctx.Route(Method::Get, "/api/client_log", report, Listener::Both);
  ctx.Route(Method::Get, "/_events", [&store](const Request& req, Response& res) {
    std::string error;
    const std::optional<std::int64_t> since =
        WholeParam(req, "since", 0, std::numeric_limits<std::int64_t>::max(), 0, error);
    const std::optional<std::int64_t> limit = since ? WholeParam(req, "limit", 1, kMaxLimit, kDefaultLimit, error)
                                                    : std::nullopt;
    if (!since || !limit) {
      ReplyJson(res, Json{{"error", error}}, 400);
      return;
    }
    ReplyJson(res, EventList(store, req, *since, *limit));
  }, Listener::Both);
  ctx.Route(Method::Delete, "/_events", [&store](const Request&, Response& res) {
    store.Execute("DELETE FROM events");
    ReplyJson(res, Json{{"success", true}});
  }, Listener::Both);
}

}  // namespace

DEVSERVER_SERVICE(log, Setup);

}  // namespace devserver
