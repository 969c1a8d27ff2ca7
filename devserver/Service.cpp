/*
 * Gathers the services that register themselves during static start-up and gives their setup
 * functions a shared context. Through it a setup reads its section of settings.json and adds
 * routes to a list that the listeners take over later, while handlers record requests in the
 * events table. Request text is split into decoded fields here, and replies leave as JSON. Neither
 * the registry nor the route list has a lock, so both must be filled before the listeners start.
 */
#include "devserver/Service.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

// A local static is built on first use, so registrations in other source files can run before this
// file's own statics and still find the list ready.
std::vector<ServiceEntry>& Registry() {
  static std::vector<ServiceEntry> registry;
  return registry;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Broken escapes are kept as text, not rejected: "%41" gives "A", while "%4" and "%zz" come out
// unchanged.
std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFields(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  // Splitting comes before decoding, so "a=1%262" stays one field with the value "1&2". `start`
  // may equal the size after a trailing "&"; the empty part is then skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) fields.emplace_back(Decode(part), "");
      else fields.emplace_back(Decode(part.substr(0, eq)), Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return fields;
}

std::string QueryOf(const std::string& target) {
  const std::size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

ServiceContext::ServiceContext(Store& s, std::filesystem::path dir) : store(s), dataDir(std::move(dir)) {
  store.Execute(
      "CREATE TABLE IF NOT EXISTS events ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " service TEXT NOT NULL, method TEXT NOT NULL, path TEXT NOT NULL, query TEXT NOT NULL,"
      " fields TEXT NOT NULL, body TEXT NOT NULL, content_type TEXT NOT NULL, received_ms INTEGER NOT NULL)");
}

// Throws when settings.json can be read but is not a JSON object, so a developer's typing error is
// not overwritten with defaults.
Json ServiceContext::Setting(const std::string& name, const Json& defaults) {
  std::lock_guard lock(settingsMutex_);
  const std::filesystem::path file = dataDir / "settings.json";
  Json all = Json::object();
  if (std::ifstream in{file}) {
    std::stringstream text;
    text << in.rdbuf();
    Json read = Json::parse(text.str(), nullptr, false);
    if (read.is_object()) all = std::move(read);
    else throw std::runtime_error(file.string() + " is not a JSON object");
  }
  Json& section = all[name];
  if (!section.is_object()) section = Json::object();
  bool changed = false;
  for (const auto& [key, value] : defaults.items()) {
    if (!section.contains(key)) {
      section[key] = value;
      changed = true;
    }
  }
  if (changed) {
    // The side file is closed by the inner block and then renamed over settings.json, so a reader
    // meets the old text or the new, not half of it.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
      std::ofstream out{tmp};
      out << all.dump(2) << "\n";
      if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file);
  }
  return section;
}

void ServiceContext::Route(Method method, const std::string& pattern, Handler handler, Listener listener) {
  routes_.push_back({method, pattern, std::move(handler), listener});
}

std::int64_t ServiceContext::RecordEvent(const std::string& service, const Request& req,
                                         const std::vector<std::pair<std::string, std::string>>& fields) {
  Json list = Json::array();
  // Pairs, not an object, keep the order and repeated names: "a=1&a=2" is stored as
  // [["a","1"],["a","2"]].
  for (const auto& [k, v] : fields) list.push_back(Json::array({k, v}));
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return store.Execute(
      "INSERT INTO events(service, method, path, query, fields, body, content_type, received_ms)"
      " VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
      {service, req.method, req.path, QueryOf(req.target),
       list.dump(-1, ' ', false, Json::error_handler_t::replace), req.body, req.get_header_value("Content-Type"),
       static_cast<std::int64_t>(now)});
}

std::vector<ServiceEntry> Services() {
  std::vector<ServiceEntry> list = Registry();
  // strcmp is needed because `name` is a plain pointer, and `<` would order addresses.
  std::sort(list.begin(), list.end(), [](const ServiceEntry& a, const ServiceEntry& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  return list;
}

ServiceRegistration::ServiceRegistration(const char* name, ServiceSetup setup) {
  Registry().push_back({name, setup});
}

// Bytes that are not valid UTF-8 become replacement characters; the default handler of dump()
// would throw instead.
void ReplyJson(Response& res, const Json& body, int status) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

}  // namespace devserver
