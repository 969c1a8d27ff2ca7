/*
 * Turns a connection's growing byte buffer into one checked request, then answers it from memory.
 * RequestFrame::Examine is called again after each read: it parses the request line and headers
 * once, then waits for a counted body or walks the chunks, keeping its position in fields so the
 * next call resumes there. A refusal sticks, and its status and reason can be given to EarlyReply
 * for a full response. A ready buffer goes to Router::Answer, which wraps it in a RequestStream so
 * that httplib parses it again and writes its reply to a ReplySink.
 */
#include "devserver/Http.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>

namespace devserver {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameWord(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// A status outside the list still gets a phrase, so EarlyReply can build a complete status line
// for it.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// One header line as the request processor reads it: only lines ending in CR LF count,
// the name is what precedes the first colon, the value is trimmed and percent-decoded.
struct HeaderLine {
  // Points into the request buffer, so it is usable only until that buffer changes; value is a
  // decoded copy.
  std::string_view name;
  std::string value;
  bool valid = false;
};

// Takes the line with its line feed. A line with a bare line feed, no colon or only blanks after
// the colon comes back invalid, and ReadHead passes over it, though it still counts towards the
// header limit. An empty "Host:" is therefore the same as no Host header.
HeaderLine ReadHeaderLine(std::string_view line) {
  HeaderLine h;
  if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") return h;
  line.remove_suffix(2);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return h;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  if (value.empty()) return h;
  h.name = line.substr(0, colon);
  // The false keeps a plus sign as it is; only percent sequences are decoded, so "chunke%64"
  // equals "chunked".
  h.value = httplib::detail::decode_url(std::string(value), false);
  h.valid = true;
  return h;
}

// A decimal length without sign, spaces or more digits than fit.
[[nodiscard]] bool ReadLength(const std::string& text, std::size_t& out) {
  // Eighteen digits are at most 999999999999999999, below 2^63, so std::stoull cannot overflow or
  // throw. Longer text is refused even when it starts with zeros.
  if (text.empty() || text.size() > 18) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  out = static_cast<std::size_t>(std::stoull(text));
  return true;
}

// How much bigger than its data a chunked body may be (framing of many small chunks).
constexpr std::size_t kChunkOverhead = 4;
// The longest chunk-size line taken, counted up to its line feed.
constexpr std::size_t kChunkLineBytes = 1024;

std::mutex logMutex;

}  // namespace

bool IsLoopback(const std::string& host) {
  if (SameWord(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// Builds the exact values a Host header may have. For "::1" and port 8443 they are "[::1]:8443"
// and "localhost:8443"; a colon in the name shows that brackets are needed.
HostNames::HostNames(const std::vector<std::string>& addresses, int port) {
  const std::string suffix = ":" + std::to_string(port);
  auto add = [&](const std::string& name) {
    const std::string host = name.find(':') != std::string::npos ? "[" + name + "]" : name;
    names_.push_back(Lower(host) + suffix);
  };
  for (const std::string& address : addresses) {
    add(address);
    if (IsLoopback(address) && !SameWord(address, "localhost")) add("localhost");
  }
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

// The whole value has to match, apart from case, so a host without its port is not accepted.
bool HostNames::Accepts(std::string_view host) const {
  return std::find(names_.begin(), names_.end(), Lower(host)) != names_.end();
}

RequestFrame::RequestFrame(const Limits& limits, const HostNames& hosts, BodyLimitFn bodyLimit)
    : limits_(limits), hosts_(hosts), bodyLimit_(std::move(bodyLimit)) {}

RequestFrame::State RequestFrame::Refuse(int status, std::string reason) {
  status_ = status;
  reason_ = std::move(reason);
  return State::Refused;
}

RequestFrame::State RequestFrame::Examine(std::string& buffer) {
  // A non-zero status_ marks an earlier refusal, which more bytes cannot undo.
  if (status_ != 0) return State::Refused;
  if (!headRead_) {
    const State head = ReadHead(buffer);
    if (head != State::Ready) return head;
  }
  if (chunked_) return ReadChunks(buffer);
  // This cannot wrap: bodyStart_ lies inside the buffer when ReadHead sets it, and the caller only
  // adds bytes. With bodyStart_ 120 and contentLength_ 50, a buffer of 150 bytes gives More, and
  // one of 200 is cut to 170.
  if (buffer.size() - bodyStart_ < contentLength_) return State::More;
  buffer.resize(bodyStart_ + contentLength_);
  return State::Ready;
}

// Until the whole head has arrived, only the method and target are kept, and the search starts
// over on each call. The headers are then checked together, with headRead_ set near the end, so a
// refusal midway does not start the body phase.
RequestFrame::State RequestFrame::ReadHead(std::string& buffer) {
  const std::string tooLarge = "request line and headers over " + std::to_string(limits_.headerBytes) + " bytes";
  const std::size_t lineEnd = buffer.find('\n');
  if (lineEnd == std::string::npos) return buffer.size() > limits_.headerBytes ? Refuse(431, tooLarge) : State::More;
  // An empty method_ means the request line is not parsed yet. Later calls skip this part, and
  // later refusals can still log method and target.
  if (method_.empty()) {
    std::string_view line(buffer.data(), lineEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t a = line.find(' ');
    // For "GET /a HTTP/1.1", a is 3 and b is 6, so the target is the 2 characters from 4 and the
    // version starts at 7. A missing second space, or a third one, is refused.
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos)
      return Refuse(400, "malformed request line");
    method_ = std::string(line.substr(0, a));
    target_ = std::string(line.substr(a + 1, b - a - 1));
    const std::string_view version = line.substr(b + 1);
    if (!IsToken(method_) || target_.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0"))
      return Refuse(400, "malformed request line");
  }
  // The header block ends with the first empty line after the request line.
  const std::size_t blank = buffer.find("\n\r\n", lineEnd);
  if (blank == std::string::npos) {
    if (buffer.size() > limits_.headerBytes) return Refuse(431, tooLarge);
    // One line feed belongs to the request line, hence the + 1: with a limit of 100, the 102nd
    // line feed refuses a head that is still arriving.
    if (static_cast<std::size_t>(std::count(buffer.begin(), buffer.end(), '\n')) > limits_.headerCount + 1)
      return Refuse(431, "more than " + std::to_string(limits_.headerCount) + " headers");
    return State::More;
  }
  // blank is the line feed of the last header line; 3 steps over it and the CR LF of the empty
  // line.
  const std::size_t headEnd = blank + 3;
  if (headEnd > limits_.headerBytes) return Refuse(431, tooLarge);

  std::vector<std::string> hosts, lengths, codings, expects;
  std::vector<std::pair<std::size_t, std::size_t>> expectLines;  // [start, end) to drop
  std::size_t count = 0;
  // The last header line ends at blank + 1, so the empty line is not visited. Without headers
  // blank equals lineEnd, and the loop does not run.
  for (std::size_t at = lineEnd + 1; at < blank + 1;) {
    const std::size_t end = buffer.find('\n', at) + 1;
    if (++count > limits_.headerCount)
      return Refuse(431, "more than " + std::to_string(limits_.headerCount) + " headers");
    const HeaderLine h = ReadHeaderLine(std::string_view(buffer).substr(at, end - at));
    if (h.valid) {
      if (SameWord(h.name, "host")) hosts.push_back(h.value);
      else if (SameWord(h.name, "content-length")) lengths.push_back(h.value);
      else if (SameWord(h.name, "transfer-encoding")) codings.push_back(h.value);
      else if (SameWord(h.name, "expect")) {
        expects.push_back(h.value);
        expectLines.emplace_back(at, end);
      }
    }
    at = end;
  }
  if (hosts.size() != 1) return Refuse(400, hosts.empty() ? "no Host header" : "more than one Host header");
  if (!hosts_.Accepts(hosts[0])) return Refuse(421, "Host names another server");

  // Only one statement of the body's length gets through, so that this frame and httplib do not
  // place the end of the body differently.
  if (!codings.empty()) {
    if (codings.size() != 1 || !SameWord(codings[0], "chunked")) return Refuse(501, "transfer coding not supported");
    if (!lengths.empty()) return Refuse(400, "both Content-Length and Transfer-Encoding");
    chunked_ = true;
  } else if (lengths.size() > 1) {
    return Refuse(400, "more than one Content-Length");
  } else if (lengths.size() == 1 && !ReadLength(lengths[0], contentLength_)) {
    return Refuse(400, "malformed Content-Length");
  } else if (lengths.empty() && (method_ == "POST" || method_ == "PUT" || method_ == "PATCH")) {
    return Refuse(411, "a body needs a Content-Length");
  }
  // The limit is looked up by the decoded path without its query: "/a%20b?x=1" becomes "/a b".
  // Without a '?' find gives npos, and substr takes the whole target.
  const std::string path = httplib::detail::decode_url(target_.substr(0, target_.find('?')), false);
  maxBody_ = bodyLimit_(method_, path);
  // A chunked request passes here because contentLength_ is still 0; ReadChunks holds it to
  // maxBody_.
  if (contentLength_ > maxBody_)
    return Refuse(413, "body over " + std::to_string(maxBody_) + " bytes");
  const bool body = chunked_ || contentLength_ > 0;
  for (const std::string& expect : expects) {
    if (!SameWord(expect, "100-continue")) return Refuse(417, "unknown expectation");
  }
  // An expectation is answered here, as the body is read here: the processor must not
  // answer it a second time.
  std::size_t removed = 0;
  // Erasing from the back keeps the earlier offsets true. With lines at [40, 62) and [80, 102),
  // the second goes first, and removed ends at 44.
  for (auto it = expectLines.rbegin(); it != expectLines.rend(); ++it) {
    buffer.erase(it->first, it->second - it->first);
    removed += it->second - it->first;
  }
  sendContinue_ = body && !expects.empty();
  headRead_ = true;
  bodyStart_ = headEnd - removed;
  chunkAt_ = bodyStart_;
  return State::Ready;
}

// Checks the chunk framing without decoding it; the buffer stays chunked for httplib. chunkAt_ and
// chunkData_ move only past a whole chunk, so after More the same chunk is read again and nothing
// is counted twice.
RequestFrame::State RequestFrame::ReadChunks(const std::string& buffer) {
  for (;;) {
    // Bounds the raw bytes, framing included, while chunkData_ bounds the data. With maxBody_ 1000
    // and headerBytes 8192, the raw body may reach 12192 bytes.
    if (buffer.size() - bodyStart_ > kChunkOverhead * maxBody_ + limits_.headerBytes)
      return Refuse(413, "body over " + std::to_string(maxBody_) + " bytes");
    const std::size_t lineEnd = buffer.find('\n', chunkAt_);
    if (lineEnd == std::string::npos)
      return buffer.size() - chunkAt_ > kChunkLineBytes ? Refuse(400, "malformed chunk") : State::More;
    std::string_view line(buffer.data() + chunkAt_, lineEnd - chunkAt_);
    if (line.size() > kChunkLineBytes || line.empty() || line.back() != '\r') return Refuse(400, "malformed chunk");
    line.remove_suffix(1);
    std::size_t digits = 0, size = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
      const char c = line[digits];
      // Setting bit 0x20 makes a letter lower case, so "1A" gives 1, then 1 * 16 + 10 = 26.
      size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      // Fifteen hex digits stay below 2^60, so size does not overflow a 64-bit size_t.
      if (++digits > 15) return Refuse(400, "malformed chunk");
    }
    if (digits == 0 || (digits < line.size() && line[digits] != ';' && line[digits] != ' ' && line[digits] != '\t'))
      return Refuse(400, "malformed chunk");
    if (chunkData_ + size > maxBody_) return Refuse(413, "body over " + std::to_string(maxBody_) + " bytes");
    const std::size_t dataStart = lineEnd + 1;
    if (size == 0) {
      // Trailer lines, then an empty line.
      std::size_t end = std::string::npos;
      // dataStart may equal the buffer's size; compare allows that and finds no match, which leads
      // to More.
      if (buffer.compare(dataStart, 2, "\r\n") == 0) end = dataStart + 2;
      else if (const std::size_t blank = buffer.find("\n\r\n", dataStart); blank != std::string::npos) end = blank + 3;
      if (end == std::string::npos) {
        return buffer.size() - dataStart > limits_.headerBytes ? Refuse(431, "chunk trailers too large")
                                                               : State::More;
      }
      return State::Ready;
    }
    if (buffer.size() < dataStart + size + 2) return State::More;
    if (buffer.compare(dataStart + size, 2, "\r\n") != 0) return Refuse(400, "malformed chunk");
    // For "5\r\nhello\r\n" starting at 100, lineEnd is 102 and dataStart 103, so the next size
    // line begins at 110.
    chunkData_ += size;
    chunkAt_ = dataStart + size + 2;
  }
}

// The replace handler turns invalid UTF-8 in the message into a replacement character, where the
// default one would throw. Content-Length is taken from the finished body.
std::string EarlyReply(int status, const std::string& message) {
  const std::string body =
      Json{{"success", false}, {"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

void WriteLogLine(std::ostream* log, const std::string& line) {
  if (!log) return;
  std::lock_guard lock(logMutex);
  *log << line << '\n' << std::flush;
}

namespace {

// A framed request read from memory; the answer goes to the sink.
class RequestStream : public httplib::Stream {
 public:
  // Keeps references, so the request and the sink must outlive the stream; Answer creates it for a
  // single call.
  RequestStream(const std::string& request, ReplySink& sink) : request_(request), sink_(sink) {}
  bool is_readable() const override { return at_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // Once the request is used up n is 0, which tells httplib that the input has ended.
    const std::size_t n = std::min(size, request_.size() - at_);
    std::copy_n(request_.data() + at_, n, ptr);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override { return sink_.Write(ptr, size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { sink_.Peer(ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& request_;
  std::size_t at_ = 0;
  ReplySink& sink_;
};

}  // namespace

Router::Router(const ServiceContext& ctx, bool plain, std::string scheme, std::ostream* log)
    : scheme_(std::move(scheme)) {
  // httplib has one body limit for the whole server, so it gets the largest one among the
  // registered routes. RequestFrame applies the limit of the single route earlier, through its
  // bodyLimit callback.
  std::size_t largest = ctx.limits.bodyBytes;
  for (const auto& route : ctx.Routes()) {
    if (plain && route.listener != Listener::Both) continue;
    switch (route.method) {
      case Method::Get: Get(route.pattern, route.handler); break;
      case Method::Post: Post(route.pattern, route.handler); break;
      case Method::Delete: Delete(route.pattern, route.handler); break;
    }
    largest = std::max(largest, route.bodyLimit);
  }
  set_payload_max_length(largest);
  // The exception's text goes to the log through NoteForLog, while the client gets a fixed
  // message. A thrown value that is not a std::exception is logged as "unknown error".
  set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    NoteForLog("failed: " + what);
    ReplyJson(res, Json{{"success", false}, {"message", "server error"}}, 500);
  });
  // Picks up the note the exception handler may have left. The lambda holds this and log, so the
  // Router must stay where it is and the stream must outlive it.
  set_logger([this, log](const httplib::Request& req, const httplib::Response& res) {
    const std::string note = TakeLogNote();
    WriteLogLine(log, "devserver: " + scheme_ + " " + LogText(req.method) + " " + LogText(req.path) + " -> " +
                          std::to_string(res.status) + (note.empty() ? "" : " (" + LogText(note) + ")"));
  });
}

void Router::Answer(const std::string& request, ReplySink& sink) {
  RequestStream stream(request, sink);
  bool closed = false;
  TakeLogNote();  // nothing left over from a request this thread answered before
  process_request(stream, true, closed, nullptr);
}

}  // namespace devserver
