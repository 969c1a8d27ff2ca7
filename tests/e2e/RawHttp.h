#pragma once
// Requests to the dev server written byte for byte, as a hostile or broken client would:
// plain TCP or TLS (trusting only the server's authority), no HTTP library in between.
#include <chrono>
#include <string>

namespace sftest {

struct Listener {
  int port = 0;
  bool tls = false;
  std::string caFile;  // for TLS
  // "127.0.0.1:PORT", what a client names in Host.
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
};

// The port of "http://127.0.0.1:PORT" or "https://...".
int PortOf(const std::string& url);

// A connection to a listener that sends bytes when told and reads what comes back.
class RawConnection {
 public:
  explicit RawConnection(const Listener& listener);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends all of `bytes`; false when the server no longer takes them.
  bool Send(const std::string& bytes);
  // Reads until the server closes the connection, `limit` passes, or (with `until`) the
  // text read so far contains `until`.
  std::string Read(std::chrono::milliseconds limit = std::chrono::seconds(10), const std::string& until = "");
  // True when the server closes the connection within `limit` (whatever it sends first).
  bool Closed(std::chrono::milliseconds limit);

 private:
  int fd_ = -1;
  void* ctx_ = nullptr;  // SSL_CTX
  void* ssl_ = nullptr;  // SSL
};

// Sends `request` and reads the whole answer.
std::string Exchange(const Listener& listener, const std::string& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// The status of the last (final) status line of `answer` ("HTTP/1.1 100 Continue" first is
// skipped); 0 when there is none.
int StatusOf(const std::string& answer);
// The body of `answer` (after its last header block).
std::string BodyOf(const std::string& answer);

}  // namespace sftest
