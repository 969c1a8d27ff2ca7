#pragma once
// A TCP client for a game server: blocking connect, then one asynchronous receive at a time
// whose bytes are handed to Decode on the socket's worker thread; asynchronous sends.
//
// Threads: Connect, Send and Close may be called from the main thread; receive and send
// completions, and so Decode and most OnErrorCb calls, run on the worker thread. A derived
// class must call Stop() first thing in its destructor, so that no completion calls into
// it while it is being destroyed.
#include <atomic>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/net/Tcp.h"
#include "framework/Extends/Net/MMOMemoryStream.h"

namespace Orvex::Extends::Net {

enum class ErrorEnum : std::int32_t { Connect = 0, Receive = 1, Send = 2, Close = 3 };

// "Connect", "Receive", "Send", "Close".
const char* ErrorEnumName(ErrorEnum value);

// A socket failure: its text, and the system error behind it when there is one.
class SocketError : public std::runtime_error {
 public:
  explicit SocketError(const std::string& text, std::error_code code = {})
      : std::runtime_error(text), code_(code) {}
  explicit SocketError(std::error_code code) : std::runtime_error(code.message()), code_(code) {}
  const std::error_code& Code() const { return code_; }

 private:
  std::error_code code_;
};

class SocketBase {
 public:
  SocketBase(std::int32_t buffSize, std::string ip, std::int32_t port);
  virtual ~SocketBase();
  SocketBase(const SocketBase&) = delete;
  SocketBase& operator=(const SocketBase&) = delete;

  // Connects (blocking) and starts receiving.
  void Connect();
  bool IsConnected() const;
  // A receive is outstanding (none after the server closed its side).
  bool Receiving() const { return _socket.ReceivesPending() > 0; }
  // Starts sending sendbytes[offset, offset + length).
  void Send(std::span<const std::uint8_t> sendbytes, std::int32_t offset, std::int32_t length);
  // Shuts both directions down and closes; nothing when not connected.
  void Close();
  // When debugging is on, logs "Tread <thread number>:<msg>" at info level.
  void Log(std::string_view msg) const;

  bool IsDebug() const { return _isDebug; }
  void SetDebug(bool on) { _isDebug = on; }
  const std::string& Ip() const { return _ip; }
  std::int32_t Port() const { return _port; }

 protected:
  virtual void OnConnectCb(const std::string& msg) = 0;
  virtual void OnErrorCb(ErrorEnum enumError, const SocketError& e) = 0;
  // The bytes of one receive are in _receiveData (position 0); runs on the worker thread.
  // Bytes left unread are discarded after the call.
  virtual void Decode() = 0;

  // Closes the socket and ends the worker thread; idempotent. Later operations fail.
  void Stop();

  std::vector<std::uint8_t> _buffer;
  std::atomic<bool> _isDebug{true};
  MMOMemoryStream _receiveData;
  std::string _ip;
  std::int32_t _port;

 private:
  void Receive();
  void OnReceive(const std::error_code& error, std::size_t bytes);
  void FailReceive(const std::string& text, std::error_code code);

  std::atomic<bool> _closing{false};
  // Last member: destroyed (and its worker joined) before the rest.
  engine::TcpClient _socket;
};

}  // namespace Orvex::Extends::Net
