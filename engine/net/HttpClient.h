#pragma once
// Asynchronous HTTP on libcurl's multi interface. Requests run while the frame loop calls
// HttpClient::Instance().Poll() once per frame; completions run inside Poll, on the main
// thread. TLS peers and host names are always verified. Redirects are not followed: a 3xx
// reply ends as an HTTP error naming where it pointed. A reply body is read up to a size
// limit (after decompression); a longer one ends as a transport error. Addresses in error
// texts carry no query, fragment or user part: those may hold credentials.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post, Delete };

struct HttpRequestSpec {
  HttpMethod method = HttpMethod::Get;
  // The full address; for GET and DELETE it carries the query.
  std::string url;
  // POST only: the body and its content type.
  std::string body;
  std::string contentType = "application/x-www-form-urlencoded";
  // Whole-request limit in seconds; 0 means none.
  int timeoutSeconds = 0;
  // Largest reply body accepted, in bytes after decompression; 0 means the client's
  // default (HttpClient::SetMaxReplyBytes).
  std::size_t maxReplyBytes = 0;
  // A PEM file of the certificate authorities to trust instead of the system's (a local
  // server's own authority); empty: the system's, parsed once and kept for an hour for every
  // new connection. Peers are verified either way.
  std::string caFile;
};

struct HttpResult {
  // No reply at all: connection refused, timeout, TLS failure, aborted and the like.
  bool transportError = false;
  // A reply with a status of 400 or more, or a redirect (3xx), which is not followed.
  bool httpError = false;
  long status = 0;
  // curl's error text for a transport error ("Reply larger than N bytes" past the size
  // limit); the reply's status line ("HTTP/1.1 401 Unauthorized") for an HTTP error, with
  // " (redirect to <address> not followed)" for a 3xx, the address without its query,
  // fragment and user part; empty otherwise.
  std::string error;
  std::string body;
  // The transport error is the peer's certificate failing verification: something answered
  // at the address, but it is not trusted to be the service.
  bool peerNotTrusted = false;
};

class HttpRequest {
 public:
  using Completion = std::function<void(const HttpRequest&)>;

  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool IsDone() const { return done_; }
  const HttpResult& Result() const { return result_; }
  const HttpRequestSpec& Spec() const { return spec_; }

 private:
  friend class HttpClient;
  struct Easy;
  HttpRequest(HttpRequestSpec spec, Completion completion);

  HttpRequestSpec spec_;
  Completion completion_;
  HttpResult result_;
  bool done_ = false;
  std::unique_ptr<Easy> easy_;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

class HttpClient {
 public:
  static HttpClient& Instance();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a request. The completion runs once, inside a later Poll (or at once, inside
  // Send, when the request cannot even be set up: it then ends as a transport error).
  HttpRequestPtr Send(HttpRequestSpec spec, HttpRequest::Completion completion = {});
  HttpRequestPtr Get(std::string url, int timeoutSeconds = 0, HttpRequest::Completion completion = {});
  HttpRequestPtr Delete(std::string url, int timeoutSeconds = 0, HttpRequest::Completion completion = {});
  HttpRequestPtr PostForm(std::string url, std::string formBody, int timeoutSeconds = 0,
                          HttpRequest::Completion completion = {});

  // Ends a request that is still running: it is done, as a transport error "Request
  // aborted", and its completion does not run.
  void Abort(const HttpRequestPtr& request);

  // Moves every transfer forward without blocking and runs the completions of those
  // that finished. Transfers are driven at most every kPollInterval of real time (a new
  // request at the next call): a headless loop stepping thousands of frames a second would
  // otherwise spend its frames asking the sockets; a frame loop at display rate drives them
  // every frame.
  void Poll();
  static constexpr std::chrono::microseconds kPollInterval{250};
  std::size_t InFlight() const { return inFlight_.size(); }
  // Blocks until a transfer in flight has something to do (a socket ready, one of curl's
  // timers due) or `limit` has passed; returns at once when none is in flight. What a loop
  // that only waits for replies calls between frames instead of spinning.
  void WaitForActivity(std::chrono::milliseconds limit);
  // Finished transfer handles kept for the next requests (at most kMaxIdleHandles).
  std::size_t IdleHandles() const { return idle_.size(); }
  static constexpr std::size_t kMaxIdleHandles = 4;

  // The reply size limit of requests that set none (default kDefaultMaxReplyBytes).
  static constexpr std::size_t kDefaultMaxReplyBytes = 16u << 20;
  void SetMaxReplyBytes(std::size_t bytes) { maxReplyBytes_ = bytes ? bytes : kDefaultMaxReplyBytes; }
  std::size_t MaxReplyBytes() const { return maxReplyBytes_; }

 private:
  HttpClient();
  void Finish(const HttpRequestPtr& request);
  // Takes a finished request's transfer handle back into the idle list, cleared of every
  // option that request set.
  void Recycle(HttpRequest& request);
  // The options every request shares: set once per handle, and again after each reset.
  static void SetSharedOptions(HttpRequest::Easy& easy);

  void* multi_ = nullptr;
  std::map<void*, HttpRequestPtr> inFlight_;
  std::vector<std::unique_ptr<HttpRequest::Easy>> idle_;
  std::size_t maxReplyBytes_ = kDefaultMaxReplyBytes;
  std::chrono::steady_clock::time_point nextPerform_{};
};

// `url` without its query, fragment and user part ("https://u:p@h/a?t=1#f" -> "https://h/a"):
// the form in which an address may be shown in a log line or a message.
std::string UrlForDisplay(std::string_view url);
// "host:port" of an absolute address, the port filled in from the scheme (80 for http, 443
// for https) when the address has none; empty when `url` names no host.
std::string UrlAddress(std::string_view url);

// Empty when `url` is an absolute http or https address with a host; otherwise why not (one
// short text, for a message that names the address).
std::string CheckHttpUrl(std::string_view url);

// Percent-encoding as used in query strings and form bodies.
std::string UrlEncode(std::string_view text);

// A form body or query text: "key=value" pairs joined by "&", in the order added.
class FormFields {
 public:
  void Add(std::string_view key, std::string_view value);
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace engine
