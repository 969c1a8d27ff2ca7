#pragma once
// The dev server's listeners and connections. One thread watches every listening socket
// and every connection that is still sending its request (TLS handshakes included), with no
// blocking read anywhere, so slow or silent clients cost a file descriptor and a buffer but
// never a worker; a connection whose request is complete (as `RequestFrame` judges) goes to
// a worker, which answers it through the listener's `Router` and closes it. Deadlines (see
// `Limits`): a request must be complete `readSeconds` after the connection opened, and a
// connection silent for `idleSeconds` before that is closed; both get 408. When
// `connections` are open, the oldest one still sending gives way to a new one.
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/Http.h"

namespace devserver {

// A listening socket on `host`:`port` (0: a free port) of this process alone (no port
// sharing: a second server on the same port fails here). -1 with `error` set on failure.
int BindListener(const std::string& host, int port, int& boundPort, std::string& error);

class Intake {
 public:
  Intake(const Limits& limits, std::ostream* log);
  ~Intake();
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;

  // Serves TLS with this certificate on the listeners added with `tls`. Throws
  // std::runtime_error when the files do not load.
  void UseCertificate(const std::string& certFile, const std::string& keyFile);
  // Serves `listenFd` (taken over) through `router`; `bodyLimit` gives each route's limit.
  void Add(int listenFd, bool tls, HostNames hosts, Router& router, RequestFrame::BodyLimitFn bodyLimit);

  void Start();
  // Stops accepting, finishes the requests being answered, closes every connection.
  void Stop();

 private:
  struct Endpoint;
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void Loop();
  void Accept(Endpoint& endpoint);
  void OnEvent(Connection& c);
  void Refuse(Connection& c, int status, const std::string& reason);
  void Drop(int fd);
  void Sweep(Clock::time_point now);
  void Work();

  const Limits limits_;
  std::ostream* log_;
  std::size_t maxConnections_;
  SSL_CTX* tls_ = nullptr;
  int epoll_ = -1;
  int wake_ = -1;
  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  std::map<int, std::unique_ptr<Connection>> open_;  // still sending, or draining after a refusal
  std::thread loop_;
  std::atomic<bool> stopping_{false};  // set by Stop before the loop is woken

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<std::unique_ptr<Connection>> queue_;
  bool workersStop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace devserver
