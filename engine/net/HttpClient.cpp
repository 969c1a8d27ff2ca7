#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "engine/core/EngineState.h"

namespace engine {
namespace {

// The body of a reply so far and its limit; `overflow` once a piece went past it.
struct BodySink {
  std::string* body = nullptr;
  std::size_t limit = 0;
  bool overflow = false;
};

}  // namespace

struct HttpRequest::Easy {
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string statusLine;
  BodySink sink;
  ~Easy() {
    if (handle) curl_easy_cleanup(handle);
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

// Appends a piece of the (decoded) body; past the limit it refuses the piece, which ends the transfer.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  if (n > sink->limit - std::min(sink->limit, sink->body->size())) {
    sink->overflow = true;
    return 0;
  }
  sink->body->append(data, n);
  return n;
}

// Keeps the last status line; after a redirect that is the final reply's.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    *static_cast<std::string*>(user) = std::string(line);
  }
  return size * count;
}

// The system's authorities as one parsed store kept in the multi handle and shared by every
// new connection: parsing the whole bundle (150 certificates) takes some 15 ms, which each
// handshake would otherwise spend inside one Poll, a frame hitch at every retry. libcurl keeps
// a parsed store only when no certificate directory is set, so the directory some builds add
// by default is dropped while the build names a bundle file holding the same authorities;
// peers are verified against it as before.
void TrustSystemBundle(CURL* h) {
#if LIBCURL_VERSION_NUM >= 0x075700
  char* bundle = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle || !*bundle) return;
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  // Read again once an hour: an update of the system's authorities is seen by a long session.
  curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 3600L);
#else
  (void)h;
#endif
}

}  // namespace

HttpRequest::HttpRequest(HttpRequestSpec spec, Completion completion)
    : spec_(std::move(spec)), completion_(std::move(completion)) {}

HttpRequest::~HttpRequest() = default;

namespace {
struct HttpPart {
  std::unique_ptr<HttpClient> client;
};
}  // namespace

HttpClient& HttpClient::Instance() {
  auto& part = EngineState::Part<HttpPart>();
  if (!part.client) part.client.reset(new HttpClient());
  return *part.client;
}

HttpClient::HttpClient() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& [handle, request] : inFlight_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), handle);
  inFlight_.clear();
  idle_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpRequestPtr HttpClient::Send(HttpRequestSpec spec, HttpRequest::Completion completion) {
  // One allocation for the request and its shared count.
  struct Shared : HttpRequest {
    Shared(HttpRequestSpec s, Completion c) : HttpRequest(std::move(s), std::move(c)) {}
  };
  HttpRequestPtr request = std::make_shared<Shared>(std::move(spec), std::move(completion));
  if (!idle_.empty()) {
    request->easy_ = std::move(idle_.back());
    idle_.pop_back();
  } else {
    request->easy_ = std::make_unique<HttpRequest::Easy>();
    request->easy_->handle = curl_easy_init();
    if (request->easy_->handle) SetSharedOptions(*request->easy_);
  }
  HttpRequest::Easy& easy = *request->easy_;
  const HttpRequestSpec& s = request->spec_;
  bool ok = easy.handle != nullptr && multi_ != nullptr;
  if (ok) {
    CURL* h = easy.handle;
    curl_easy_setopt(h, CURLOPT_URL, s.url.c_str());
    if (!s.caFile.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, s.caFile.c_str());
    } else {
      TrustSystemBundle(h);
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(std::max(0, s.timeoutSeconds)));
    easy.sink.body = &request->result_.body;
    easy.sink.limit = s.maxReplyBytes ? s.maxReplyBytes : maxReplyBytes_;
    curl_easy_setopt(h, CURLOPT_PRIVATE, request.get());
    switch (s.method) {
      case HttpMethod::Get:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
      case HttpMethod::Delete:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
      case HttpMethod::Post: {
        std::string contentType;
        contentType.reserve(14 + s.contentType.size());
        contentType += "Content-Type: ";
        contentType += s.contentType;
        easy.headers = curl_slist_append(easy.headers, contentType.c_str());
        // No "Expect: 100-continue" round trip before larger bodies.
        easy.headers = curl_slist_append(easy.headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, s.body.c_str());
        break;
      }
    }
    ok = curl_multi_add_handle(static_cast<CURLM*>(multi_), h) == CURLM_OK;
    nextPerform_ = {};
  }
  if (!ok) {
    request->result_.transportError = true;
    request->result_.error = "Cannot start the request";
    request->done_ = true;
    if (request->completion_) std::exchange(request->completion_, {})(*request);
    return request;
  }
  inFlight_.emplace(easy.handle, request);
  return request;
}

void HttpClient::SetSharedOptions(HttpRequest::Easy& easy) {
  CURL* h = easy.handle;
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect could lead anywhere (https to http, a POST turned into a GET): none is followed.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
  // An aborted or finished transfer does not wait for its name lookup thread (which cleans up
  // after itself): removing a transfer mid-lookup would otherwise block the frame until the
  // lookup times out.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
#endif
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, easy.errorBuffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &easy.sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &easy.statusLine);
  // Replies are asked for uncompressed: the services answer small JSON, for which a decoder
  // per reply (and an encoder per reply on the server) costs more than the bytes saved. A
  // reply compressed anyway is still decoded, in any encoding libcurl knows.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "identity");
}

void HttpClient::Recycle(HttpRequest& request) {
  std::unique_ptr<HttpRequest::Easy> easy = std::move(request.easy_);
  if (!easy || !easy->handle || idle_.size() >= kMaxIdleHandles) return;  // freed here
  // Back to curl's defaults (method, body, headers, time-out, CA file, ...); the handle keeps
  // its share of the client's connection and name caches.
  curl_easy_reset(easy->handle);
  if (easy->headers) {
    curl_slist_free_all(easy->headers);
    easy->headers = nullptr;
  }
  easy->errorBuffer[0] = '\0';
  easy->statusLine.clear();
  easy->sink = BodySink{};
  SetSharedOptions(*easy);
  idle_.push_back(std::move(easy));
}

HttpRequestPtr HttpClient::Get(std::string url, int timeoutSeconds, HttpRequest::Completion completion) {
  return Send({HttpMethod::Get, std::move(url), {}, {}, timeoutSeconds, {}, {}}, std::move(completion));
}

HttpRequestPtr HttpClient::Delete(std::string url, int timeoutSeconds, HttpRequest::Completion completion) {
  return Send({HttpMethod::Delete, std::move(url), {}, {}, timeoutSeconds, {}, {}}, std::move(completion));
}

HttpRequestPtr HttpClient::PostForm(std::string url, std::string formBody, int timeoutSeconds,
                                    HttpRequest::Completion completion) {
  HttpRequestSpec spec;
  spec.method = HttpMethod::Post;
  spec.url = std::move(url);
  spec.body = std::move(formBody);
  spec.timeoutSeconds = timeoutSeconds;
  return Send(std::move(spec), std::move(completion));
}

void HttpClient::Abort(const HttpRequestPtr& request) {
  if (!request || request->done_) return;
  auto it = inFlight_.find(request->easy_->handle);
  if (it == inFlight_.end()) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->first);
  inFlight_.erase(it);
  request->result_ = HttpResult{};
  request->result_.transportError = true;
  request->result_.error = "Request aborted";
  request->completion_ = {};
  request->done_ = true;
  Recycle(*request);
}

void HttpClient::Finish(const HttpRequestPtr& request) {
  HttpRequest::Easy& easy = *request->easy_;
  HttpResult& r = request->result_;
  long status = 0;
  curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  const bool redirect = status >= 300 && status < 400;
  r.httpError = !r.transportError && (status >= 400 || redirect);
  if (r.transportError) {
    r.body.clear();
  } else if (r.httpError) {
    r.error = easy.statusLine.empty() ? "HTTP " + std::to_string(status) : easy.statusLine;
    char* location = nullptr;
    if (redirect && curl_easy_getinfo(easy.handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      r.error += " (redirect to " + UrlForDisplay(location) + " not followed)";
    } else if (redirect) {
      r.error += " (redirect not followed)";
    }
  }
  request->done_ = true;
}

void HttpClient::WaitForActivity(std::chrono::milliseconds limit) {
  if (!multi_ || inFlight_.empty() || limit.count() <= 0) return;
  // curl_multi_poll also wakes for curl's own timers (a connect or a time-out due sooner).
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, static_cast<int>(limit.count()), nullptr);
  nextPerform_ = {};  // what woke the wait is taken at the next Poll
}

void HttpClient::Poll() {
  if (!multi_ || inFlight_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextPerform_) return;
  nextPerform_ = now + kPollInterval;
  auto* multi = static_cast<CURLM*>(multi_);
  // Transfers move only when one of their sockets is ready or one of curl's timers is due
  // (a new request's at once, a time-out's when it runs out): a call with nothing to do costs
  // one poll of the sockets instead of a pass through every transfer's state.
  long dueMs = -1;
  curl_multi_timeout(multi, &dueMs);
  if (dueMs != 0) {
    int ready = 0;
    if (curl_multi_wait(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready == 0) return;
  }
  int running = 0;
  curl_multi_perform(multi, &running);
  std::vector<HttpRequestPtr> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = inFlight_.find(msg->easy_handle);
    if (it == inFlight_.end()) continue;
    HttpRequestPtr request = it->second;
    if (msg->data.result != CURLE_OK) {
      request->result_.transportError = true;
      request->result_.peerNotTrusted = msg->data.result == CURLE_PEER_FAILED_VERIFICATION;
      const char* text = request->easy_->errorBuffer;
      if (request->easy_->sink.overflow) {
        request->result_.error = "Reply larger than " + std::to_string(request->easy_->sink.limit) + " bytes";
      } else {
        request->result_.error = *text ? text : curl_easy_strerror(msg->data.result);
      }
    }
    curl_multi_remove_handle(multi, msg->easy_handle);
    inFlight_.erase(it);
    finished.push_back(std::move(request));
  }
  // Completions run after the bookkeeping, so they may start new requests.
  for (const HttpRequestPtr& request : finished) {
    Finish(request);
    Recycle(*request);
    if (request->completion_) std::exchange(request->completion_, {})(*request);
  }
}

namespace {
// Splits an absolute address into the scheme (without "://") and the authority (host and
// port, the user part dropped); the rest (path, query, fragment) in `rest`.
bool SplitUrl(std::string_view url, std::string_view& scheme, std::string_view& authority, std::string_view& rest) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  scheme = url.substr(0, sep);
  std::string_view tail = url.substr(sep + 3);
  const std::size_t end = std::min(tail.find_first_of("/?#"), tail.size());
  authority = tail.substr(0, end);
  rest = tail.substr(end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return true;
}
}  // namespace

std::string UrlForDisplay(std::string_view url) {
  std::string_view scheme, authority, rest;
  if (!SplitUrl(url, scheme, authority, rest)) return std::string(url.substr(0, std::min(url.find_first_of("?#"), url.size())));
  rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
  std::string out;
  out.reserve(scheme.size() + 3 + authority.size() + rest.size());
  out.append(scheme).append("://").append(authority).append(rest);
  return out;
}

std::string UrlAddress(std::string_view url) {
  std::string_view scheme, authority, rest;
  if (!SplitUrl(url, scheme, authority, rest) || authority.empty()) return {};
  // A port is what follows the last colon outside an IPv6 literal's brackets.
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) return std::string(authority);
  std::string lower(scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const char* port = lower == "https" ? ":443" : lower == "http" ? ":80" : "";
  return std::string(authority) + port;
}

std::string CheckHttpUrl(std::string_view url) {
  if (url.empty()) return "it is empty";
  CURLU* parsed = curl_url();
  if (!parsed) return "it cannot be read";
  const std::string text(url);
  std::string why;
  if (const CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
#if LIBCURL_VERSION_NUM >= 0x075000
    why = curl_url_strerror(rc);
#else
    why = "not an absolute address";
#endif
  } else {
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed, CURLUPART_HOST, &host, 0);
    const std::string s = scheme ? scheme : "";
    if (s != "http" && s != "https") why = "the scheme is not http or https";
    else if (!host || !*host) why = "it names no host";
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(parsed);
  return why;
}

std::string UrlEncode(std::string_view text) {
  if (text.empty()) return {};
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

void FormFields::Add(std::string_view key, std::string_view value) {
  if (!text_.empty()) text_ += '&';
  text_ += UrlEncode(key);
  text_ += '=';
  text_ += UrlEncode(value);
}

}  // namespace engine
