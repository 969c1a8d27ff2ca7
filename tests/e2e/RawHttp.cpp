/*
 * Talks to a server on the loopback address byte by byte, over plain TCP or TLS, so a test can
 * send requests an ordinary HTTP client would not. A connection is opened in the constructor, and
 * a negative `fd_` marks one that failed, which the other methods check first. Exchange wraps one
 * connection, one send and one read; StatusOf then works on the text received.
 */
#include "tests/e2e/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace sftest {
namespace {

// A server that closes while a test still sends must not end the test program.
const bool kNoSigpipe = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

SSL* Ssl(void* p) { return static_cast<SSL*>(p); }

}  // namespace

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

RawConnection::RawConnection(const Listener& listener) {
  (void)kNoSigpipe;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(listener.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return;
  }
  // Without this limit a server that stops reading would block a large send forever.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  fd_ = fd;
  if (!listener.tls) return;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  ctx_ = ctx;
  SSL_CTX_load_verify_locations(ctx, listener.caFile.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  ssl_ = ssl;
  // Besides the chain to `caFile`, the certificate must name this IP address. Both checks have to
  // be set before SSL_connect, which applies them.
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
  SSL_set_fd(ssl, fd_);
  if (SSL_connect(ssl) != 1) {
    ::close(fd_);
    // This keeps the destructor from closing the descriptor twice; it still frees `ssl_` and
    // `ctx_`.
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (ssl_) SSL_free(Ssl(ssl_));
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Either call may take just part of the bytes, hence the loop. SSL_write has no MSG_NOSIGNAL,
    // so the TLS path relies on SIGPIPE being ignored.
    const ssize_t n = ssl_ ? SSL_write(Ssl(ssl_), bytes.data() + done, static_cast<int>(bytes.size() - done))
                           : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string RawConnection::Read(std::chrono::milliseconds limit, const std::string& until) {
  std::string out;
  if (fd_ < 0) return out;
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[16384];
  for (;;) {
    if (!until.empty() && out.find(until) != std::string::npos) return out;
    // Bytes that OpenSSL has already decrypted no longer make the socket readable, so polling with
    // some pending could wait out the whole limit.
    if (!ssl_ || SSL_pending(Ssl(ssl_)) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return out;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
    }
    const ssize_t n = ssl_ ? SSL_read(Ssl(ssl_), buffer, sizeof buffer) : ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool RawConnection::Closed(std::chrono::milliseconds limit) {
  if (fd_ < 0) return true;
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    // Data that arrives is thrown away, and under TLS it is read as raw records, so the connection
    // is of no use for Read afterwards. An error such as a reset counts as closed too.
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

std::string Exchange(const Listener& listener, const std::string& request, std::chrono::milliseconds limit) {
  RawConnection c(listener);
  c.Send(request);  // a refusal may come before all of it is taken
  return c.Read(limit);
}

// Interim answers are stepped over: a 100 head followed by a 200 head gives 200. With nothing
// after the 100 it gives 100, and text that does not begin with "HTTP/" gives 0.
int StatusOf(const std::string& answer) {
  std::size_t at = 0;
  int status = 0;
  while (answer.compare(at, 5, "HTTP/") == 0) {
    const std::size_t space = answer.find(' ', at);
    if (space == std::string::npos) break;
    status = std::atoi(answer.c_str() + space + 1);
    const std::size_t end = answer.find("\r\n\r\n", at);
    if (status >= 200 || end == std::string::npos) break;
    at = end + 4;
  }
  return status;
}

std::string BodyOf(const std::string& answer) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = answer.find("\r\n\r\n", at);
    if (end == std::string::npos) return "";
    if (StatusOf(answer.substr(at)) >= 200) return answer.substr(end + 4);
    at = end + 4;
  }
}

}  // namespace sftest
