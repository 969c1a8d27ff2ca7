#pragma once
// A TCP client stream over IPv4: blocking connect, asynchronous send and receive whose
// completions run on the client's own worker thread, shutdown and close.
//
// Every operation on the underlying socket runs on the worker thread (calls from other
// threads are handed over and waited for), so the client may be used from the main thread
// and from inside its own completions at the same time. Sends are written one after another
// in the order they were started, never interleaved.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

class TcpClient {
 public:
  // `error` is empty on success. A receive that finds the peer's side closed completes with
  // no error and 0 bytes.
  using Completion = std::function<void(const std::error_code& error, std::size_t bytes)>;

  TcpClient();
  // Closes the socket and joins the worker. Must not run on the worker thread itself.
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Connects to `host` (an IPv4 address or a name resolving to one) and `port`, blocking
  // until connected or failed. Returns the failure, empty on success.
  std::error_code Connect(std::string_view host, std::uint16_t port);
  // True from a successful Connect until Close.
  bool IsConnected() const;
  // Receives started whose completion has not returned yet (a receive started from inside a
  // completion counts before that completion ends).
  std::size_t ReceivesPending() const;

  // Starts one receive of at most buffer.size() bytes into `buffer`, which must stay valid
  // until `done` runs (on the worker thread).
  void AsyncReceive(std::span<std::uint8_t> buffer, Completion done);
  // Queues `bytes` to be written in full; `done` runs on the worker thread afterwards.
  void AsyncSend(std::vector<std::uint8_t> bytes, Completion done);

  // Shuts both directions down. Returns the failure, empty on success.
  std::error_code Shutdown();
  // Closes the socket; outstanding operations, and sends still waiting to be written, complete
  // with an "operation aborted" error. A send or receive started before a close never runs on
  // the connection made after it: it completes with that error too.
  void Close();
  // Shutdown and Close as one step: outstanding operations complete only after both, so
  // their completions always find the client closed. Returns the shutdown's failure.
  std::error_code ShutdownAndClose();

  // Ends the worker thread after closing the socket; later operations fail at once.
  // Idempotent; the destructor calls it.
  void Stop();

  // True on the worker thread, where completions run.
  bool OnWorkerThread() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
