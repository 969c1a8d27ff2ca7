#pragma once
// The dev server's listeners and connections. A few threads (one per core, two to four)
// watch every listening socket and the connections each accepted that are still sending
// their request (TLS handshakes included), with no blocking read anywhere, so slow or silent
// clients cost a file descriptor and a buffer but never a worker; a connection whose request
// is complete (as `RequestFrame` judges) goes to a worker, which answers it through the
// listener's `Router` and closes it. Deadlines (see `Limits`): a request must be complete
// `readSeconds` after the connection opened, and a connection silent for `idleSeconds`
// before that is closed; both get 408. When `connections` are open, the oldest one still
// sending on the watching thread that takes a new one gives way to it.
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
  struct Watcher;
  using Clock = std::chrono::steady_clock;

  void Run(Watcher& w);
  void Accept(Watcher& w, Endpoint& endpoint);
  void OnEvent(Watcher& w, Connection& c);
  void Refuse(Watcher& w, Connection& c, int status, const std::string& reason);
  void Drop(Watcher& w, int fd);
  void Sweep(Watcher& w, Clock::time_point now);
  void Work();

  const Limits limits_;
  std::ostream* log_;
  std::size_t maxConnections_;
  SSL_CTX* tls_ = nullptr;
  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::atomic<std::size_t> connections_{0};  // open ones, wherever they are
  std::atomic<bool> stopping_{false};        // set by Stop before the watchers are woken

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<std::unique_ptr<Connection>> queue_;
  bool workersStop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace devserver
