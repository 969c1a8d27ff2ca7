// The maker's log server: every report to "/api/client_log" is kept, and "/_events" lists
// what every service of the dev server received (JSON), for a developer's eyes and tests.
//   GET    /_events?service=log&since=ID   events after ID (default 0), oldest first
//   DELETE /_events                        forgets every event
// Both are served on the plain HTTP port as well as on HTTPS, as the log server is.
#include "devserver/Service.h"

namespace devserver {
namespace {

Json EventList(Store& store, const Request& req) {
  const std::string service = req.has_param("service") ? req.get_param_value("service") : "";
  std::int64_t since = 0;
  if (req.has_param("since")) {
    try {
      since = std::stoll(req.get_param_value("since"));
    } catch (...) {
      since = 0;
    }
  }
  const auto rows = store.Query(
      "SELECT id, service, method, path, query, fields, body, content_type, received_ms FROM events"
      " WHERE id > ? AND (? = '' OR service = ?) ORDER BY id",
      {since, service, service});
  Json events = Json::array();
  for (const DbRow& row : rows) {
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
  return Json{{"events", std::move(events)}};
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
    ReplyJson(res, EventList(store, req));
  }, Listener::Both);
  ctx.Route(Method::Delete, "/_events", [&store](const Request&, Response& res) {
    store.Execute("DELETE FROM events");
    ReplyJson(res, Json{{"success", true}});
  }, Listener::Both);
}

}  // namespace

DEVSERVER_SERVICE(log, Setup);

}  // namespace devserver
