#pragma once
// The dev server's HTTP side before and after the services: how the bytes of a connection
// become one request (framed and checked against the limits and the Host header before any
// service sees it), and the route table that answers a framed request (cpp-httplib's
// request processing, fed from memory).
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/Service.h"

namespace devserver {

// The Host header values a listener answers: the address it was started on with its port
// (and "localhost" for a loopback address). Anything else is refused, so a web page whose
// name was made to resolve to this machine cannot reach the server.
class HostNames {
 public:
  // `addresses`: host names or literal addresses (IPv6 without brackets).
  HostNames(const std::vector<std::string>& addresses, int port);
  bool Accepts(std::string_view host) const;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;  // lower case, "name:port"
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& host);

// Reads a request as it arrives: fed the connection's bytes so far (the same buffer,
// growing), it says whether the request is complete, needs more, or is refused, with the
// status to answer. One request per connection; bytes after it are ignored.
class RequestFrame {
 public:
  enum class State { More, Ready, Refused };
  // `bodyLimit(method, path)`: the largest body the route takes.
  using BodyLimitFn = std::function<std::size_t(std::string_view method, std::string_view path)>;

  RequestFrame(const Limits& limits, const HostNames& hosts, BodyLimitFn bodyLimit);

  // Examines `buffer` (which may be trimmed to the request, and loses an "Expect" header
  // that this frame answers itself).
  State Examine(std::string& buffer);

  int Status() const { return status_; }
  const std::string& Reason() const { return reason_; }
  // The request line's method and target, once read (for the log).
  const std::string& Method() const { return method_; }
  const std::string& Target() const { return target_; }
  // Set once, when the client waits for "100 Continue" before sending its body.
  bool TakeContinue() { return std::exchange(sendContinue_, false); }

 private:
  State Refuse(int status, std::string reason);
  State ReadHead(std::string& buffer);
  State ReadChunks(const std::string& buffer);

  const Limits& limits_;
  const HostNames& hosts_;
  BodyLimitFn bodyLimit_;
  bool headRead_ = false;
  std::size_t bodyStart_ = 0;
  std::size_t contentLength_ = 0;
  std::size_t maxBody_ = 0;
  bool chunked_ = false;
  // Chunked bodies: where the next chunk-size line starts, and the data so far.
  std::size_t chunkAt_ = 0;
  std::size_t chunkData_ = 0;
  bool sendContinue_ = false;
  int status_ = 0;
  std::string reason_, method_, target_;
};

// Writes one line to the server's log (standard error), whole, under a lock.
void WriteLogLine(std::ostream* log, const std::string& line);

// A short complete reply for a request refused before routing (JSON body, connection closed).
std::string EarlyReply(int status, const std::string& message);

// Where the answer to a framed request goes.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // Writes all of `size` bytes or fails (-1).
  virtual ssize_t Write(const char* data, std::size_t size) = 0;
  virtual void Peer(std::string& ip, int& port) const = 0;
};

// Routes and answers framed requests. Each listener has one (the plain HTTP port serves
// fewer routes); every answer is one line in the log.
class Router : public httplib::Server {
 public:
  // `scheme` names the listener in the log ("http", "https").
  Router(const ServiceContext& ctx, bool plain, std::string scheme, std::ostream* log);
  // Answers the request in `request` (as framed) through `sink`.
  void Answer(const std::string& request, ReplySink& sink);

 private:
  std::string scheme_;
};

}  // namespace devserver
