/*
 * Accepts connections, reads each until its request is whole, and hands it to a pool of threads
 * that answer it. A watching thread runs its own epoll loop: Accept takes new sockets, OnEvent
 * feeds their bytes to a RequestFrame, and Sweep ends those that are too slow. A complete request
 * leaves the epoll set and moves through queue_ to a Work thread, so a connection belongs to one
 * thread at a time and has no lock of its own. Refused requests are answered on the watching
 * thread, then drained. Certificate and listeners are set before Start; Stop ends the watchers
 * first, then the workers.
 */
#include "devserver/Intake.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace devserver {
namespace {

// Longest epoll wait and shortest gap between two sweeps, so a deadline may pass by about this
// much before Sweep acts on it.
constexpr std::chrono::milliseconds kTick{100};
// How long a refused connection is read (and the bytes dropped) after its answer, so the
// answer is not lost to a reset while the client is still sending.
constexpr std::chrono::seconds kDrain{2};
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// What an epoll event is about: the descriptor and its kind.
enum Kind : std::uint64_t { kWake = 0, kListener = 1, kConnection = 2 };
// The low 8 bits hold the kind, the rest the descriptor: 7 with kConnection is 7 * 256 + 2 = 1794.
// Run splits it again with a shift and a mask.
std::uint64_t Tag(int fd, Kind kind) { return static_cast<std::uint64_t>(fd) << 8 | kind; }

void Watch(int epoll, int op, int fd, Kind kind, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = Tag(fd, kind);
  epoll_ctl(epoll, op, fd, &ev);
}

// For a family other than IPv4 or IPv6 the text is empty and port keeps its value.
std::string Address(const sockaddr_storage& addr, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  return text;
}

// Descriptors left for the store, the certificate files and the listeners.
constexpr std::size_t kReservedFiles = 64;

// Raises the soft limit to the hard one and reads it back, so the result is what the process
// really has even if the raise failed.
std::size_t FileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

// Keeps the first resolved address that binds and listens. error may hold an earlier address's
// failure even on success, so the return value decides: a descriptor the caller owns, or -1.
int BindListener(const std::string& host, int port, int& boundPort, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
    error = gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    // Non-blocking, because Accept calls accept4 until none is left and would otherwise hang on
    // the last call.
    fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      error = std::strerror(errno);
      continue;
    }
    // Reuse of a port whose old connections linger in TIME_WAIT only: unlike port sharing,
    // this never lets two listeners have the same port.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 512) != 0) {
      error = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage addr{};
  socklen_t size = sizeof addr;
  // Asks for the actual port, since port 0 lets the kernel choose one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  Address(addr, boundPort);
  return fd;
}

// Held by unique_ptr in endpoints_, so the references kept by connections and their frames stay
// good when that vector grows.
struct Intake::Endpoint {
  int fd;
  bool tls;
  HostNames hosts;
  Router& router;
  RequestFrame::BodyLimitFn bodyLimit;
};

// One accepted connection: read on the intake thread until its request is complete, then
// answered on a worker, which writes through it (the ReplySink) within the write deadline.
struct Intake::Connection : ReplySink {
  // Takes over the descriptor and the SSL object. The counter covers the whole life of the
  // connection, also while it is queued or being answered. heard is copied from opened, which must
  // stay declared before it.
  Connection(int f, SSL* s, Endpoint& e, const Limits& limits, std::atomic<std::size_t>& counter)
      : fd(f), ssl(s), endpoint(e), frame(limits, e.hosts, e.bodyLimit), opened(Clock::now()), heard(opened),
        count(counter) {
    ++count;
  }
  ~Connection() override {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
    --count;
  }

  // Waits for the socket to be ready for `events` until `writeUntil`.
  bool Wait(short events) const {
    // Cut to whole milliseconds, so less than one left counts as expired. poll also returns above
    // 0 on an error or hang-up, which the next write then reports.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(writeUntil - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0;
  }

  // The answer is gathered and sent in one go when it is complete (Finish): no small
  // segments waiting on each other's acknowledgement.
  ssize_t Write(const char* data, std::size_t size) override {
    reply.append(data, size);
    return static_cast<ssize_t>(size);
  }

  // The deadline is checked only when the socket cannot take more, so data that fits still goes
  // out after it.
  bool Send(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (ssl) {
        ERR_clear_error();
        // SSL_write takes an int length, hence pieces of at most 1 MiB. On a retry done has not
        // moved, so the same bytes and length are offered again, as OpenSSL requires.
        const int n = SSL_write(ssl, data + done, static_cast<int>(std::min<std::size_t>(size - done, 1 << 20)));
        if (n > 0) {
          done += static_cast<std::size_t>(n);
          continue;
        }
        const int why = SSL_get_error(ssl, n);
        // TLS may have to read before it can write, so the wait follows what OpenSSL asks for.
        if (!(why == SSL_ERROR_WANT_WRITE ? Wait(POLLOUT) : why == SSL_ERROR_WANT_READ && Wait(POLLIN))) return false;
      } else {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT))) return false;
      }
    }
    return true;
  }

  // A short write without waiting (answers before or instead of routing).
  void WriteNow(const std::string& text) {
    // A single attempt with the result ignored: this runs on the watching thread, where waiting
    // for one client would hold up the others.
    if (ssl) {
      ERR_clear_error();
      SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    } else {
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }

  void Peer(std::string& ip, int& port) const override {
    ip = peerIp;
    port = peerPort;
  }

  // Ends the connection after an answer: the answer gathered so far goes out (within the
  // write deadline), TLS says it is done, then the write side closes.
  void Finish() {
    // After a refusal reply is empty, since nothing was routed, so Finish does not wait on the
    // watching thread.
    if (!reply.empty()) Send(reply.data(), reply.size());
    reply.clear();
    if (ssl) {
      ERR_clear_error();
      SSL_shutdown(ssl);
    }
    ::shutdown(fd, SHUT_WR);
  }

  int fd;
  SSL* ssl;
  Endpoint& endpoint;
  RequestFrame frame;
  std::string buffer;
  std::string reply;
  // opened bounds the whole time for sending a request, heard the pause between bytes. writeUntil
  // is set when a worker picks the connection up.
  Clock::time_point opened, heard, writeUntil;
  bool draining = false;
  Clock::time_point drainUntil;
  std::string peerIp;
  int peerPort = 0;
  std::atomic<std::size_t>& count;
};

// One watching thread: its own epoll set (the listeners, shared, and the connections it
// accepted) and a wake-up for Stop.
struct Intake::Watcher {
  int epoll = -1;
  int wake = -1;
  std::map<int, std::unique_ptr<Connection>> open;  // still sending, or draining after a refusal
  std::thread thread;
  ~Watcher() {
    // The thread must be joined by now, as Stop does: destroying a joinable std::thread ends the
    // program.
    open.clear();
    if (wake >= 0) ::close(wake);
    if (epoll >= 0) ::close(epoll);
  }
};

// With a file limit of 1024 and 5000 connections configured, the maximum is 1024 - 64 = 960. It
// does not fall below 1.
Intake::Intake(const Limits& limits, std::ostream* log)
    : limits_(limits),
      log_(log),
      maxConnections_(std::max<std::size_t>(
          1, std::min(limits.connections, FileLimit() > kReservedFiles ? FileLimit() - kReservedFiles : 1))) {
  // hardware_concurrency may return 0, which becomes 2 here; 16 becomes 8.
  const unsigned watchers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  for (unsigned i = 0; i < watchers; ++i) {
    auto w = std::make_unique<Watcher>();
    w->epoll = epoll_create1(EPOLL_CLOEXEC);
    w->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w->epoll < 0 || w->wake < 0)
      throw std::runtime_error(std::string("cannot watch sockets: ") + std::strerror(errno));
    Watch(w->epoll, EPOLL_CTL_ADD, w->wake, kWake, EPOLLIN);
    watchers_.push_back(std::move(w));
  }
}

// The threads end first; then the connections go, before the endpoints they refer to.
Intake::~Intake() {
  Stop();
  watchers_.clear();
  for (const auto& e : endpoints_) ::close(e->fd);
  if (tls_) SSL_CTX_free(tls_);
}

// The new context is complete before it replaces tls_, so a failure throws and leaves the previous
// one in place. Watching threads read tls_ without a lock, so this belongs before Start.
void Intake::UseCertificate(const std::string& certFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot load the certificate " + certFile);
  }
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (tls_) SSL_CTX_free(tls_);
  tls_ = ctx;
}

// Takes over listenFd, which the destructor closes; the router is only referred to and must
// outlive the connections. Call it before Start, which registers the endpoints present at that
// time.
void Intake::Add(int listenFd, bool tls, HostNames hosts, Router& router, RequestFrame::BodyLimitFn bodyLimit) {
  endpoints_.push_back(std::make_unique<Endpoint>(Endpoint{listenFd, tls, std::move(hosts), router, std::move(bodyLimit)}));
}

void Intake::Start() {
  for (const auto& w : watchers_) {
    // Each new connection wakes one watcher, which takes it.
    for (const auto& e : endpoints_) Watch(w->epoll, EPOLL_CTL_ADD, e->fd, kListener, EPOLLIN | EPOLLEXCLUSIVE);
  }
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  // At least 4 workers: 2 cores give 4, 16 give 16.
  for (unsigned i = 0; i < std::max(4u, cores); ++i) workers_.emplace_back([this] { Work(); });
  for (const auto& w : watchers_) w->thread = std::thread([this, &watcher = *w] { Run(watcher); });
}

// With the watchers joined first, nothing more enters queue_, and the workers empty it before they
// return. A second call, as from the destructor, finds no thread to join.
void Intake::Stop() {
  stopping_ = true;
  for (const auto& w : watchers_) {
    if (!w->thread.joinable()) continue;
    const std::uint64_t one = 1;
    (void)!::write(w->wake, &one, sizeof one);
    w->thread.join();
  }
  {
    // Set under the lock, so a worker cannot test the flag, miss the notification and then sleep
    // for good.
    std::lock_guard lock(queueMutex_);
    workersStop_ = true;
  }
  queueReady_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void Intake::Run(Watcher& w) {
  epoll_event events[64];
  auto lastSweep = Clock::now();
  while (!stopping_) {
    const int n = epoll_wait(w.epoll, events, 64, static_cast<int>(kTick.count()));
    for (int i = 0; i < n && !stopping_; ++i) {
      const std::uint64_t tag = events[i].data.u64;
      const int fd = static_cast<int>(tag >> 8);
      switch (static_cast<Kind>(tag & 0xff)) {
        case kWake: {
          std::uint64_t count = 0;
          (void)!::read(w.wake, &count, sizeof count);
          break;
        }
        case kListener:
          for (const auto& e : endpoints_)
            if (e->fd == fd) Accept(w, *e);
          break;
        // The number may even belong to a newer connection by now; OnEvent then just reads
        // whatever that one has, possibly nothing.
        case kConnection:
          // It may have been closed by an earlier event of this round.
          if (const auto it = w.open.find(fd); it != w.open.end()) OnEvent(w, *it->second);
          break;
      }
    }
    const auto now = Clock::now();
    // Measured by the clock, since steady traffic keeps epoll_wait from timing out.
    if (now - lastSweep >= kTick) {
      Sweep(w, now);
      lastSweep = now;
    }
  }
}

void Intake::Accept(Watcher& w, Endpoint& endpoint) {
  for (;;) {
    sockaddr_storage addr{};
    socklen_t size = sizeof addr;
    const int fd = accept4(endpoint.fd, reinterpret_cast<sockaddr*>(&addr), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: none left; anything else: the next readiness tries again
    }
    if (connections_ >= maxConnections_) {
      // The oldest connection that is draining, else the oldest still sending, gives way;
      // when this watcher has none, the new one is not taken.
      auto oldest = w.open.end();
      // With A sending since second 1, B draining and opened at 5, and C draining and opened at 3,
      // C is chosen: draining counts before age.
      for (auto it = w.open.begin(); it != w.open.end(); ++it) {
        if (oldest == w.open.end() || (it->second->draining && !oldest->second->draining) ||
            (it->second->draining == oldest->second->draining && it->second->opened < oldest->second->opened))
          oldest = it;
      }
      if (oldest == w.open.end()) {
        ::close(fd);
        continue;
      }
      // Destroys the connection at once, which lowers connections_ before the new one is counted.
      Drop(w, oldest->first);
    }
    SSL* ssl = nullptr;
    if (endpoint.tls) {
      ssl = SSL_new(tls_);
      // No Connection owns fd yet, so it is closed by hand on failure.
      if (!ssl || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        ::close(fd);
        continue;
      }
      // The handshake is not run here; SSL_read carries it out in OnEvent as bytes arrive.
      SSL_set_accept_state(ssl);
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>(fd, ssl, endpoint, limits_, connections_);
    c->peerIp = Address(addr, c->peerPort);
    Watch(w.epoll, EPOLL_CTL_ADD, fd, kConnection, EPOLLIN | EPOLLRDHUP);
    w.open[fd] = std::move(c);
  }
}

// Destroys the connection and closes its descriptor, so callers must not touch it afterwards.
void Intake::Drop(Watcher& w, int fd) {
  epoll_ctl(w.epoll, EPOLL_CTL_DEL, fd, nullptr);
  w.open.erase(fd);
}

// Reads until nothing is left. TLS needs this, because decrypted bytes can wait inside the SSL
// object, where epoll does not see them.
void Intake::OnEvent(Watcher& w, Connection& c) {
  char chunk[16 * 1024];
  if (c.draining) {
    for (;;) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EINTR) continue;
      Drop(w, c.fd);
      return;
    }
  }
  bool wantWrite = false;
  for (;;) {
    ssize_t n = 0;
    if (c.ssl) {
      ERR_clear_error();
      const int r = SSL_read(c.ssl, chunk, sizeof chunk);
      if (r <= 0) {
        const int why = SSL_get_error(c.ssl, r);
        if (why == SSL_ERROR_WANT_READ) break;
        if (why == SSL_ERROR_WANT_WRITE) {
          wantWrite = true;
          break;
        }
        Drop(w, c.fd);  // closed, or a failed handshake
        return;
      }
      n = r;
    } else {
      n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // Zero means the client closed its side before the request was complete; it gets no answer.
      if (n <= 0) {
        Drop(w, c.fd);
        return;
      }
    }
    c.heard = Clock::now();
    c.buffer.append(chunk, static_cast<std::size_t>(n));
    switch (c.frame.Examine(c.buffer)) {
      case RequestFrame::State::More:
        // Reached only while bytes are missing: if the body came along with the headers, no
        // interim reply is sent.
        if (c.frame.TakeContinue()) c.WriteNow(kContinue);
        continue;
      case RequestFrame::State::Refused:
        Refuse(w, c, c.frame.Status(), c.frame.Reason());
        return;
      case RequestFrame::State::Ready: {
        const int fd = c.fd;
        // Taken out of the epoll set before a worker gets it, so this thread sees no more events
        // for it. After the push c must not be touched, as the worker may already have destroyed
        // it.
        epoll_ctl(w.epoll, EPOLL_CTL_DEL, fd, nullptr);
        auto node = w.open.extract(fd);
        {
          std::lock_guard lock(queueMutex_);
          queue_.push_back(std::move(node.mapped()));
        }
        queueReady_.notify_one();
        return;
      }
    }
  }
  // The mask is built anew each time, so EPOLLOUT is set only while TLS waits to write; otherwise
  // a writable socket would keep waking the loop.
  Watch(w.epoll, EPOLL_CTL_MOD, c.fd, kConnection, EPOLLIN | EPOLLRDHUP | (wantWrite ? EPOLLOUT : 0u));
}

// Leaves the connection in w.open to drain, so Sweep can call this while walking the map.
void Intake::Refuse(Watcher& w, Connection& c, int status, const std::string& reason) {
  const std::string method = c.frame.Method().empty() ? "-" : c.frame.Method();
  // The query stays out of the log: "/list?page=2" appears as "/list".
  const std::string target = c.frame.Target().empty() ? "-" : c.frame.Target().substr(0, c.frame.Target().find('?'));
  WriteLogLine(log_, "devserver: " + std::string(c.endpoint.tls ? "https " : "http ") + LogText(method) + " " +
                         LogText(target) + " -> " + std::to_string(status) + " (" + LogText(reason) + ")");
  c.WriteNow(EarlyReply(status, reason));
  c.Finish();
  c.draining = true;
  c.drainUntil = Clock::now() + kDrain;
  Watch(w.epoll, EPOLL_CTL_MOD, c.fd, kConnection, EPOLLIN | EPOLLRDHUP);
}

// With 10 seconds to read and 3 idle, a client silent since second 2 is refused at about 5, while
// one sending a byte each second lasts until about 10.
void Intake::Sweep(Watcher& w, Clock::time_point now) {
  const auto read = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.readSeconds));
  const auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.idleSeconds));
  // Dropped after the loop, because Drop erases from the map being walked.
  std::vector<int> expired;
  for (auto& [fd, c] : w.open) {
    if (c->draining) {
      if (now >= c->drainUntil) expired.push_back(fd);
    } else if (now - c->opened >= read || now - c->heard >= idle) {
      if (c->buffer.empty()) expired.push_back(fd);  // never said anything: closed quietly
      else Refuse(w, *c, 408, now - c->opened >= read ? "request not complete in time" : "connection idle");
    }
  }
  for (int fd : expired) Drop(w, fd);
}

void Intake::Work() {
  for (;;) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(queueMutex_);
      queueReady_.wait(lock, [&] { return workersStop_ || !queue_.empty(); });
      // An empty queue here can only mean stopping, so requests already queued are answered first.
      if (queue_.empty()) return;
      c = std::move(queue_.front());
      queue_.pop_front();
    }
    // Starts at the pick-up: time in the queue does not count, the handler's own time does. It is
    // at least one second.
    c->writeUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(std::max(1.0, limits_.readSeconds)));
    // Answer only gathers the reply in the connection; Finish sends it, and c closes the socket at
    // the end of the round.
    c->endpoint.router.Answer(c->buffer, *c);
    c->Finish();
  }
}

}  // namespace devserver
