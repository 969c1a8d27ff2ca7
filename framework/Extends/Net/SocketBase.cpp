/*
 * Runs one TCP connection on a receive cycle that renews itself: a successful Connect starts the
 * first receive, and each completion copies its bytes from _buffer into _receiveData, lets Decode
 * read them, empties the stream and starts the next receive. Failures to connect, receive, send or
 * close reach the derived class through OnErrorCb with the matching ErrorEnum. Receive and send
 * failures also close the connection.
 */
#include "framework/Extends/Net/SocketBase.h"

#include <exception>
#include <utility>

#include "engine/core/EngineState.h"
#include "framework/Extends/LoggerOut.h"

namespace Orvex::Extends::Net {

namespace {
// A small number per thread, in the order threads first log.
struct ThreadNumbers {
  std::atomic<int> next{1};
};
int ThreadNumber() {
  // The initialiser runs once per thread, so the shared counter moves only on a thread's first
  // call: the first thread to log gets 1, the second 2.
  thread_local const int number = engine::EngineState::Part<ThreadNumbers>().next++;
  return number;
}
}  // namespace

const char* ErrorEnumName(ErrorEnum value) {
  switch (value) {
    case ErrorEnum::Connect: return "Connect";
    case ErrorEnum::Receive: return "Receive";
    case ErrorEnum::Send: return "Send";
    case ErrorEnum::Close: return "Close";
  }
  return "?";
}

// A negative buffSize becomes 0 instead of wrapping to a huge size; Receive then refuses the empty
// buffer.
SocketBase::SocketBase(std::int32_t buffSize, std::string ip, std::int32_t port)
    : _buffer(static_cast<std::size_t>(buffSize > 0 ? buffSize : 0)), _ip(std::move(ip)), _port(port) {}

SocketBase::~SocketBase() { Stop(); }

void SocketBase::Stop() { _socket.Stop(); }

bool SocketBase::IsConnected() const { return _socket.IsConnected(); }

void SocketBase::Log(std::string_view msg) const {
  if (!_isDebug) return;
  std::string line = "Tread " + std::to_string(ThreadNumber()) + ":";
  line += msg;
  LoggerOut::Info(line);
}

void SocketBase::Connect() {
  if (IsConnected()) {
    LoggerOut::Info("It's Connected");
    OnErrorCb(ErrorEnum::Connect, SocketError("it's connected"));
    return;
  }
  Log("SocketConnecting");
  std::error_code ec;
  // Checked before the cast, which would wrap a port out of range: 65536 would become 0.
  if (_port < 0 || _port > 65535) {
    ec = std::make_error_code(std::errc::invalid_argument);
  } else {
    ec = _socket.Connect(_ip, static_cast<std::uint16_t>(_port));
  }
  if (ec) {
    const SocketError failure(ec);
    LoggerOut::Error(failure.what());
    OnErrorCb(ErrorEnum::Connect, failure);
    return;
  }
  Log("connectSuccess");
  // Runs before the first receive starts, so no bytes reach Decode until this callback has
  // returned.
  OnConnectCb("connect success");
  Receive();
}

void SocketBase::Receive() {
  if (_buffer.empty()) {
    // Nothing could ever be received (and an empty read would look like the server closing).
    FailReceive("the receive buffer has no room", std::make_error_code(std::errc::invalid_argument));
    return;
  }
  // A receive that cannot start otherwise completes at once with its failure, handled in OnReceive.
  _socket.AsyncReceive(_buffer, [this](const std::error_code& error, std::size_t bytes) { OnReceive(error, bytes); });
}

void SocketBase::OnReceive(const std::error_code& error, std::size_t bytes) {
  // An exception thrown by Decode becomes a receive failure without a system code, which closes
  // the connection.
  try {
    // A completion arriving after the socket was closed ends the cycle here, without a call to
    // OnErrorCb.
    if (!IsConnected()) {
      Log("Receive error , is not connected");
      return;
    }
    if (error) {
      FailReceive(SocketError(error).what(), error);
      return;
    }
    // The server closed its side: stop receiving, without notice.
    if (bytes == 0) return;
    _receiveData.Write(std::span<const std::uint8_t>(_buffer.data(), bytes));
    _receiveData.SetPosition(0);
    Decode();
    // SetLength leaves the position alone, so both resets are needed: with a leftover position the
    // next Write would not start at the beginning.
    _receiveData.SetLength(0);
    _receiveData.SetPosition(0);
    Receive();
  } catch (const std::exception& e) {
    FailReceive(e.what(), {});
  } catch (...) {
    FailReceive("unknown failure while handling received bytes", {});
  }
}

// Closes before reporting, so when the shutdown fails too, OnErrorCb gets the Close error ahead of
// the Receive one.
void SocketBase::FailReceive(const std::string& text, std::error_code code) {
  _receiveData.SetLength(0);
  _receiveData.SetPosition(0);
  Log(text);
  Close();
  OnErrorCb(ErrorEnum::Receive, SocketError(text, code));
}

void SocketBase::Send(std::span<const std::uint8_t> sendbytes, std::int32_t offset, std::int32_t length) {
  if (!IsConnected()) {
    Log("is connected when send");
    OnErrorCb(ErrorEnum::Send, SocketError("is Connected"));
    Close();
    return;
  }
  // Signs are tested first because a negative value cast to size_t turns huge. With 10 bytes
  // given, offset 4 and length 6 pass, while length 7 is refused and closes the connection.
  if (offset < 0 || length < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > sendbytes.size()) {
    const SocketError failure("offset " + std::to_string(offset) + " and length " + std::to_string(length) +
                                  " lie outside the " + std::to_string(sendbytes.size()) + " bytes given",
                              std::make_error_code(std::errc::invalid_argument));
    Log(std::string("send message error: ") + failure.what());
    OnErrorCb(ErrorEnum::Send, failure);
    Close();
    return;
  }
  const auto first = sendbytes.begin() + offset;
  // The range is copied into its own vector, so the caller may reuse its memory once Send returns.
  _socket.AsyncSend(std::vector<std::uint8_t>(first, first + length),
                    [this](const std::error_code& error, std::size_t /*bytes*/) {
                      if (!error) {
                        Log("send Message succesfull");
                        return;
                      }
                      const SocketError failure(error);
                      Log(std::string("send message error: ") + failure.what());
                      OnErrorCb(ErrorEnum::Send, failure);
                      Close();
                    });
}

// The exchange lets one of two simultaneous callers through; the other returns at once, perhaps
// before the socket is closed.
void SocketBase::Close() {
  // A close already under way on another thread finishes the job.
  if (!IsConnected() || _closing.exchange(true)) return;
  // Closed even when the shutdown fails.
  const std::error_code ec = _socket.ShutdownAndClose();
  // Lowered before OnErrorCb, so a throwing handler cannot leave later closes blocked.
  _closing = false;
  if (ec) {
    Log(ec.message());
    OnErrorCb(ErrorEnum::Close, SocketError(ec));
  }
}

}  // namespace Orvex::Extends::Net
