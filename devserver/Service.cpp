/*
 * Holds what the services share: reading queries, forms and JSON bodies, escaping log text,
 * filling in settings and storing events. Registration objects put setup functions into one
 * process-wide list, which `Services` hands out sorted. A setup function works through a
 * `ServiceContext`: it reads its settings and adds routes, whose handlers then store a request
 * with `RecordEvent` and answer with `ReplyJson`. Settings and the event stream each have their
 * own mutex, while log notes are kept per thread.
 */
#include "devserver/Service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

// A function-local static is built on the first call, so a registration made during the static
// initialization of another source file finds a constructed vector, whatever order the files are
// initialized in.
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

// Undoes form encoding: "+" becomes a space and "%41" becomes 4*16+1 = 65, "A". A "%" without two
// hex digits after it is kept as it is, so "100%" stays "100%". The result may hold any byte,
// including invalid UTF-8.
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

// Length of the UTF-8 sequence at `text[i]` that is neither broken, overlong, a surrogate
// nor a C1 control character; 0 when there is none.
std::size_t PrintableUtf8(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The lead byte gives the length and the top bits of the code. 0xc0 and 0xc1 could only start
  // overlong forms and 0xf5 upwards would pass 0x10ffff, so they are turned down here.
  if (c >= 0xc2 && c <= 0xdf) length = 2, code = c & 0x1f;
  else if (c >= 0xe0 && c <= 0xef) length = 3, code = c & 0x0f;
  else if (c >= 0xf0 && c <= 0xf4) length = 4, code = c & 0x07;
  else return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool c1 = code >= 0x80 && code <= 0x9f;
  if (overlong || surrogate || c1 || code > 0x10ffff) return 0;
  return length;
}

// Counts nesting while a JSON text is read and stops the reader past the limit, before any
// value is built.
class DepthGuard : public nlohmann::json_sax<Json> {
 public:
  explicit DepthGuard(int limit) : limit_(limit) {}
  bool tooDeep = false;
  std::string error;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  // Scalars do not count, only objects and arrays. With a limit of 1, "[1]" passes and "[[1]]"
  // stops at the second bracket; returning false ends the parse, and `tooDeep` tells this from a
  // syntax error.
  bool Enter() {
    if (++depth_ <= limit_) return true;
    tooDeep = true;
    return false;
  }
  bool Leave() {
    --depth_;
    return true;
  }
  int limit_;
  int depth_ = 0;
};

// One note per thread, so it must be taken on the thread that wrote it.
thread_local std::string logNote;

}  // namespace

// Keeps a log entry on one line and free of control characters. Backslashes are doubled so that a
// real newline ("\n") and a typed backslash followed by n ("\\n") stay distinguishable. Bytes that
// fit no printable sequence come out as hex, 0x1b as "\x1b".
std::string LogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = c >= 0x80 ? PrintableUtf8(text, i) : 0; length > 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
    ++i;
  }
  return out;
}

// Reads the text twice: the guard first checks syntax and depth without building anything, and
// only a text that passed is parsed into a value. `error` may be null. The result can be any JSON
// type, so callers needing an object must check.
std::optional<Json> ParseJsonBody(std::string_view text, int maxDepth, std::string* error) {
  DepthGuard guard(maxDepth);
  if (!Json::sax_parse(text, &guard)) {
    if (error) *error = guard.tooDeep ? "nested deeper than " + std::to_string(maxDepth) : guard.error;
    return std::nullopt;
  }
  return Json::parse(text, nullptr, false);
}

void NoteForLog(const std::string& text) {
  if (!logNote.empty()) logNote += "; ";
  logNote += text;
}

// Empties the note as it is read, so it does not carry over to the thread's next request.
std::string TakeLogNote() { return std::exchange(logNote, std::string()); }

Json LoadSetting(const std::filesystem::path& dataDir, const std::string& name, const Json& defaults) {
  const std::filesystem::path file = dataDir / "settings.json";
  Json all = Json::object();
  if (std::ifstream in{file}) {
    std::stringstream text;
    text << in.rdbuf();
    // Without exceptions, broken JSON yields a discarded value, which is not an object. Throwing
    // then keeps a mistyped file from being replaced by the defaults below.
    Json read = Json::parse(text.str(), nullptr, false);
    if (read.is_object()) all = std::move(read);
    else throw std::runtime_error(file.string() + " is not a JSON object");
  }
  Json& section = all[name];
  if (!section.is_object()) section = Json::object();
  bool changed = false;
  for (const auto& [key, value] : defaults.items()) {
    // Only missing top-level keys are filled in; a present value stays, even one of the wrong
    // type, and nested objects are not merged.
    if (!section.contains(key)) {
      section[key] = value;
      changed = true;
    }
  }
  if (changed) {
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
      // Written beside the real file and closed at the end of this block, before the rename puts
      // it in place.
      std::ofstream out{tmp};
      out << all.dump(2) << "\n";
      if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file);
  }
  return section;
}

// Out-of-range values are raised rather than refused: a "json_depth" of 0 becomes 1, a
// "read_seconds" of 0 becomes 0.1. A value of the wrong type, such as a string for a number,
// throws with the file's name.
Limits ReadLimits(const std::filesystem::path& dataDir) {
  const Limits d;
  const Json cfg = LoadSetting(dataDir, "server",
                               Json{{"body_bytes", d.bodyBytes},
                                    {"header_bytes", d.headerBytes},
                                    {"header_count", d.headerCount},
                                    {"json_depth", d.jsonDepth},
                                    {"read_seconds", d.readSeconds},
                                    {"idle_seconds", d.idleSeconds},
                                    {"connections", d.connections}});
  Limits l;
  try {
    l.bodyBytes = cfg.value("body_bytes", d.bodyBytes);
    l.headerBytes = std::max<std::size_t>(256, cfg.value("header_bytes", d.headerBytes));
    l.headerCount = std::max<std::size_t>(1, cfg.value("header_count", d.headerCount));
    l.jsonDepth = std::max(1, cfg.value("json_depth", d.jsonDepth));
    l.readSeconds = std::max(0.1, cfg.value("read_seconds", d.readSeconds));
    l.idleSeconds = std::max(0.1, cfg.value("idle_seconds", d.idleSeconds));
    l.connections = std::max<std::size_t>(1, cfg.value("connections", d.connections));
  } catch (const Json::exception& e) {
    throw std::runtime_error((dataDir / "settings.json").string() + ": \"server\": " + e.what());
  }
  return l;
}

// Splits before decoding, so "%26" or "%3D" inside a value does not split it. "a=1&&b" gives (a,
// 1) and (b, empty); "a=b=c" gives (a, "b=c"). Order and repeated names are kept.
std::vector<std::pair<std::string, std::string>> ParseFields(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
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

ServiceContext::ServiceContext(Store& s, std::filesystem::path dir, Limits l, std::ostream* events)
    : store(s), dataDir(std::move(dir)), limits(l), events_(events) {
  // AUTOINCREMENT keeps SQLite from reusing ids after the events are deleted, so a reader asking
  // for events after a known id misses none.
  store.Execute(
      "CREATE TABLE IF NOT EXISTS events ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " service TEXT NOT NULL, method TEXT NOT NULL, path TEXT NOT NULL, query TEXT NOT NULL,"
      " fields TEXT NOT NULL, body TEXT NOT NULL, content_type TEXT NOT NULL, received_ms INTEGER NOT NULL)");
}

// Loading may also rewrite the file through a fixed temporary name, so calls take turns.
Json ServiceContext::Setting(const std::string& name, const Json& defaults) {
  std::lock_guard lock(settingsMutex_);
  return LoadSetting(dataDir, name, defaults);
}

void ServiceContext::Announce(const Json& line) {
  if (!events_) return;
  // Held for the whole line so that lines from different threads do not mix; `endl` flushes each
  // one at once.
  std::lock_guard lock(eventsMutex_);
  *events_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

// A `bodyLimit` of 0 means the general limit from the settings.
void ServiceContext::Route(Method method, const std::string& pattern, Handler handler, Listener listener,
                           std::size_t bodyLimit) {
  routes_.push_back({method, pattern, std::move(handler), listener, bodyLimit ? bodyLimit : limits.bodyBytes});
}

// Compares the path with the route's pattern as plain text; the first match wins, and an unknown
// route gets the general limit.
std::size_t ServiceContext::BodyLimit(std::string_view method, std::string_view path) const {
  for (const RouteEntry& route : routes_) {
    const char* name = route.method == Method::Get ? "GET" : route.method == Method::Post ? "POST" : "DELETE";
    if (method == name && path == route.pattern) return route.bodyLimit;
  }
  return limits.bodyBytes;
}

std::int64_t ServiceContext::RecordEvent(const std::string& service, const Request& req,
                                         const std::vector<std::pair<std::string, std::string>>& fields) {
  // Pairs in an array, unlike an object, keep the order and repeated names. Decoded fields may be
  // invalid UTF-8, which the `replace` handler turns into U+FFFD where a strict dump would throw.
  Json list = Json::array();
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

// Sorts a copy by name, since registration order across source files is not fixed.
std::vector<ServiceEntry> Services() {
  std::vector<ServiceEntry> list = Registry();
  std::sort(list.begin(), list.end(), [](const ServiceEntry& a, const ServiceEntry& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  return list;
}

ServiceRegistration::ServiceRegistration(const char* name, ServiceSetup setup) {
  Registry().push_back({name, setup});
}

void ReplyJson(Response& res, const Json& body, int status) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

}  // namespace devserver
