// Collectors standing in for the three partner analytics services, for the SDK's desktop
// partner clients:
//   GET  /collect/firebase/status  {"available": true}: the client's dependency check
//   POST /collect/firebase         JSON {"name": ..., "params": {...}}
//   POST /collect/adjust           form: app_token, event_token, then the callback parameters
//   POST /collect/facebook         form: kind (activate_app, app_event, purchase) and its fields
// Each posted request is kept as an event of service "firebase", "adjust" or "facebook".
#include "devserver/Service.h"

namespace devserver {
namespace {

// A JSON body as fields: text members as they are, objects flattened one level
// ("params.level"), anything else as its JSON text. Not a JSON object, or nested deeper
// than the limit: false, with the reason.
bool JsonFields(const std::string& body, int maxDepth, std::vector<std::pair<std::string, std::string>>& out,
                std::string& error) {
  const std::optional<Json> j = ParseJsonBody(body, maxDepth, &error);
  if (!j || !j->is_object()) {
    if (j) error = "body is not a JSON object";
    return false;
  }
  auto text = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, Json::error_handler_t::replace); };
  for (const auto& [key, value] : j->items()) {
    if (value.is_object()) {
      for (const auto& [inner, v] : value.items()) out.emplace_back(key + "." + inner, text(v));
    } else {
      out.emplace_back(key, text(value));
    }
  }
  return true;
}

void Setup(ServiceContext& ctx) {
  ctx.Route(Method::Get, "/collect/firebase/status", [](const Request&, Response& res) {
    ReplyJson(res, Json{{"available", true}});
  });
  ctx.Route(Method::Post, "/collect/firebase", [&ctx](const Request& req, Response& res) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string error;
    if (!JsonFields(req.body, ctx.limits.jsonDepth, fields, error)) {
      NoteForLog(error);
      ReplyJson(res, Json{{"success", false}, {"message", "body refused: " + error}}, 400);
      return;
    }
    ReplyJson(res, Json{{"success", true}, {"id", ctx.RecordEvent("firebase", req, fields)}});
  });
  for (const char* service : {"adjust", "facebook"}) {
    const std::string name = service;
    ctx.Route(Method::Post, "/collect/" + name, [&ctx, name](const Request& req, Response& res) {
      ReplyJson(res, Json{{"success", true}, {"id", ctx.RecordEvent(name, req, ParseFields(req.body))}});
    });
  }
}

}  // namespace

DEVSERVER_SERVICE(partners, Setup);

}  // namespace devserver
