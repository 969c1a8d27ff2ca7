// The geolocation service ("/api/client", answered from the "location" settings) and the
// privacy page ("/privacy.html") the settings screen opens.
#include "devserver/Service.h"

namespace devserver {
namespace {

constexpr const char* kPrivacyPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Privacy</title></head>\n"
    "<body><h1>Privacy</h1>\n"
    "<p>This is the development server's stand-in for the privacy page. The game reports "
    "anonymous play events (level start and success, best combo, tool use, how each run ended, "
    "revives, session starts) together with a device id, language, region and network kind.</p>\n"
    "</body></html>\n";

// Reads the settings once, while the routes are being set up, so every request gets that same
// answer and a later edit of settings.json does not reach this handler. The lambda copies
// `location`, a local that is gone when this function returns, but keeps `ctx` by reference, so
// the context must outlive the routes.
void Setup(ServiceContext& ctx) {
  // A key the "location" section lacks is taken from these defaults and written back to
  // settings.json; a value already there wins.
  const Json location = ctx.Setting("location", Json{{"ip", "127.0.0.1"},
                                                     {"country_code", "DE"},
                                                     {"country", "Germany"},
                                                     {"state", "Berlin"},
                                                     {"city", "Berlin"}});
  ctx.Route(Method::Get, "/api/client", [&ctx, location](const Request& req, Response& res) {
    ctx.RecordEvent("location", req, ParseFields(QueryOf(req.target)));
    ReplyJson(res, location);
  });
  ctx.Route(Method::Get, "/privacy.html", [](const Request&, Response& res) {
    res.set_content(kPrivacyPage, "text/html; charset=utf-8");
  });
}

}  // namespace

DEVSERVER_SERVICE(location, Setup);

}  // namespace devserver
