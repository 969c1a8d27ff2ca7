// The socket client against a real TCP server on the loopback interface, and the
// dispatcher that brings decoded messages to the main thread.
#include <asio.hpp>
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/Extends/DelegateCallBack.h"
#include "framework/Extends/Net/MMOMemoryStream.h"
#include "framework/Manager/NetManager.h"
#include "framework/Manager/TimeManger.h"
#include "framework/Net/ErrorCode.h"
#include "framework/Net/GameSocket.h"
#include "framework/Net/HandlerDispatcher.h"

namespace {

using Orvex::Extends::DelegateCallBack;
using Orvex::Extends::Net::ErrorEnum;
using Orvex::Extends::Net::MMOMemoryStream;
using Orvex::Extends::Net::SocketError;
using Orvex::Net::HandlerDispatcher;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int16_t kBoom = 666;  // a message the test decoder fails on

// Frames of the test protocol: signed 16-bit message id, then a UTF-8 text.
Bytes Frame(std::int16_t id, const std::string& text) {
  // The text is written with a 16-bit length before it, so a frame takes four bytes plus the text:
  // "hi" gives six.
  MMOMemoryStream s;
  s.WriteShort(id);
  s.WriteUTF8String(text);
  return s.ToArray();
}

// Waits for a condition that another thread makes true; the bound only ends a test that
// would otherwise hang, so it is generous for a loaded machine.
template <class F>
bool Eventually(F condition) {
  // The steady clock is not moved by changes of the system time. The condition is tested before
  // the deadline, so one that already holds returns true without a sleep.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A game client with a message layer of its own: the frames above in both directions.
class FramedSocket : public Orvex::Net::GameSocket {
 public:
  // The default of 16 bytes is shorter than some of the test frames, which forces Decode to put a
  // frame together from several receives.
  FramedSocket(std::string ip, std::int32_t port, std::int32_t buffSize = 16)
      : GameSocket(buffSize, std::move(ip), port) {}
  // Stop has to run here and not be left to the base destructor: by then the mutex, the lists and
  // pending_ are destroyed and the overrides no longer apply, while the worker thread may still
  // use them.
  ~FramedSocket() override { Stop(); }

  std::vector<ErrorEnum> Errors() const {
    // Returns a copy made under the lock, so a test can look at it while the worker thread adds
    // further errors.
    std::lock_guard lock(mutex_);
    return errors_;
  }
  std::vector<std::string> ErrorTexts() const {
    std::lock_guard lock(mutex_);
    return errorTexts_;
  }

 protected:
  void OnErrorCb(ErrorEnum kind, const SocketError& e) override {
    // The base class handles the error first, so a test that sees the entry knows that this
    // handling is over. The lock is taken afterwards because std::mutex is not recursive: an error
    // raised during the base call could enter this method again.
    GameSocket::OnErrorCb(kind, e);
    std::lock_guard lock(mutex_);
    // Kind and text are added under the same lock, so the two lists keep equal lengths and
    // matching indexes for their readers.
    errors_.push_back(kind);
    errorTexts_.push_back(e.what());
  }

  // Keeps bytes across receives (the buffer is small on purpose) and queues whole frames.
  void Decode() override {
    const auto& bytes = _receiveData.ToArray();
    // Write starts at the current position, which the end of the previous call left behind the
    // unread tail; the new bytes therefore continue a frame that was cut.
    pending_.Write(bytes);
    pending_.SetPosition(0);
    for (;;) {
      const std::size_t start = pending_.Position();
      const std::size_t left = pending_.Length() - start;
      // Id and length need four bytes together; with fewer, even the size of the frame is unknown.
      if (left < 4) break;
      const std::int16_t id = pending_.ReadShort();
      const std::size_t n = pending_.ReadUShort();
      // The text has not arrived in full. A frame with the 13 letters of "first message" takes 17
      // bytes, so after a receive of 16 the position goes back to the id and the frame is read
      // again from there next time.
      if (left < 4 + n) {
        pending_.SetPosition(start);
        break;
      }
      // The length was read above just to test for completeness. ReadUTF8String reads it itself,
      // so the position goes back to right behind the id.
      pending_.SetPosition(start + 2);
      std::string text = pending_.ReadUTF8String();
      // The exception leaves Decode on the worker thread, and the socket reports it as a receive
      // error with this text.
      if (id == kBoom) throw std::runtime_error("bad frame");
      // The payload is stored as std::string; handlers have to cast to exactly this type, or
      // std::any_cast throws.
      HandlerDispatcher::Ince().SafeAddHandler(id, std::any(std::move(text)));
    }
    // Keep the unread tail for the next receive.
    Bytes rest(pending_.ToArray().begin() + static_cast<std::ptrdiff_t>(pending_.Position()), pending_.ToArray().end());
    // The tail was copied out above, so the stream can be emptied and refilled with it. This drops
    // the frames already read and keeps the stream from growing with the connection's traffic.
    pending_.SetLength(0);
    pending_.SetPosition(0);
    pending_.Write(rest);
    // The next call appends from here; a position of 0 would overwrite the tail.
    pending_.SetPosition(pending_.Length());
  }

  bool EncodeProto(std::int16_t msgId, const std::any& proto, MMOMemoryStream& out) override {
    // The any must hold a std::string, which is why the tests name the type in
    // SendProto<std::string>: a bare literal would be deduced as a character pointer or array and
    // the cast would throw.
    out.WriteShort(msgId);
    out.WriteUTF8String(std::any_cast<std::string>(proto));
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ErrorEnum> errors_;
  std::vector<std::string> errorTexts_;
  MMOMemoryStream pending_;  // worker thread only
};

// One listening loopback server per test; the accepted connection is driven synchronously.
class SocketTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
  // context is never run, as the server side uses blocking calls alone.
  SocketTest() : acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)), peer(io) {}

  void SetUp() override {
    HandlerDispatcher::Ince();  // first use on the main thread schedules its drain
  }
  void TearDown() override {
    // The dispatcher outlives the test, and the callbacks hold a pointer to this fixture. They are
    // taken off before the final Update so that leftover messages are dropped instead of being
    // delivered to a test that is ending.
    for (auto& [id, cb] : handlers) HandlerDispatcher::Ince().Off(id, cb);
    HandlerDispatcher::Ince().Update();  // leave nothing queued for the next test
  }

  std::int32_t Port() const { return acceptor.local_endpoint().port(); }
  // May follow the client's Connect on the same thread: the system completes the handshake for a
  // listening socket and keeps the connection waiting until it is accepted.
  void Accept() { acceptor.accept(peer); }
  void ServerWrite(const Bytes& bytes) { asio::write(peer, asio::buffer(bytes)); }
  // Blocks until exactly n bytes have come and throws if the stream ends earlier, so a short send
  // cannot pass unnoticed.
  Bytes ServerRead(std::size_t n) {
    Bytes bytes(n);
    asio::read(peer, asio::buffer(bytes));
    return bytes;
  }

  // Records every message delivered under `id` as "<id>:<text>".
  void Listen(std::int32_t id) {
    DelegateCallBack<std::any> cb([this, id](std::any proto) {
      delivered.push_back(std::to_string(id) + ":" + std::any_cast<std::string>(proto));
    });
    HandlerDispatcher::Ince().On<std::any>(id, cb);
    // Kept so that TearDown can hand the same callback to Off.
    handlers.emplace_back(id, cb);
  }

  // One frame of the timer manager, which drains the dispatcher's queue.
  static void Tick() {
    engine::Time::BeginFrame(0.02f);
    Orvex::Manager::TimeManger::Ins().Update();
  }

  // A socket line "Tread <n>:<socketLine>" was logged at info level.
  static bool Logged(const engine::log::Capture& log, const std::string& socketLine) {
    for (const auto& line : log.Lines()) {
      // The line has to be longer than the text searched for, which keeps the subtractions below
      // from wrapping around. The colon right before the text ensures that it is the whole message
      // and not the end of a longer one: "Tread 5:connectSuccess" matches "connectSuccess" but not
      // "Success".
      if (line.level == engine::log::Level::Info && line.text.rfind("Tread ", 0) == 0 &&
          line.text.size() > socketLine.size() &&
          line.text.compare(line.text.size() - socketLine.size(), socketLine.size(), socketLine) == 0 &&
          line.text[line.text.size() - socketLine.size() - 1] == ':') {
        return true;
      }
    }
    return false;
  }

  // Declared before the acceptor and the peer because both are built on it, and members are
  // constructed in order of declaration.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor;
  asio::ip::tcp::socket peer;
  std::vector<std::pair<std::int32_t, DelegateCallBack<std::any>>> handlers;
  // Needs no lock: the handlers that fill it run inside Update, which the tests call on their own
  // thread.
  std::vector<std::string> delivered;
};

TEST_F(SocketTest, ConnectSendAndReceiveInOrderThroughOneDispatchTick) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  ASSERT_TRUE(client.IsConnected());
  Accept();
  EXPECT_TRUE(Logged(log, "SocketConnecting"));
  EXPECT_TRUE(Logged(log, "connectSuccess"));
  EXPECT_TRUE(log.Has(engine::log::Level::Info, "connect success!!!"));

  client.SendProto<std::string>(7, "hi");
  // Numbers go out low byte first: id 7 as 07 00, length 2 as 02 00, then the two letters.
  EXPECT_EQ(ServerRead(6), (Bytes{0x07, 0x00, 0x02, 0x00, 'h', 'i'}));
  // The server may have the bytes before the client has logged the finished send, so this line is
  // waited for.
  EXPECT_TRUE(Eventually([&] { return Logged(log, "send Message succesfull"); }));

  Listen(1);
  Listen(2);
  // Two messages in one write, longer than the client's 16-byte buffer together.
  Bytes both = Frame(2, "first message");
  const Bytes second = Frame(1, "second");
  both.insert(both.end(), second.begin(), second.end());
  ServerWrite(both);
  // Frames of 17 and 10 bytes make 27, more than one receive can hold, so the second becomes whole
  // in a later receive than the first bytes of the write.
  ASSERT_TRUE(Eventually([] { return HandlerDispatcher::Ince().QueuedCount() == 2; }));
  EXPECT_TRUE(delivered.empty()) << "nothing is delivered off the main thread";

  // Cleared so that the comparison below sees just what the tick logs, one "queue" line per
  // message.
  log.Clear();
  Tick();
  EXPECT_EQ(delivered, (std::vector<std::string>{"2:first message", "1:second"}));
  EXPECT_EQ(HandlerDispatcher::Ince().QueuedCount(), 0u);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"queue", "queue"}));
  EXPECT_TRUE(client.Errors().empty());

  client.Close();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(Eventually([&] { return Logged(log, "Receive error , is not connected"); }))
      << "the receive outstanding at Close ends quietly";
  EXPECT_TRUE(client.Errors().empty());
}

TEST_F(SocketTest, BackToBackSendsArriveWholeAndInOrder) {
  FramedSocket client("127.0.0.1", Port());
  client.SetDebug(false);
  client.Connect();
  Accept();
  // Far more than the socket buffers hold while the server is not reading, so that every
  // send is written in several parts.
  constexpr int kSends = 16;
  // Sixteen chunks of 512 KiB are 8 MiB. Send has to return without waiting for the bytes to
  // leave, since the reader is this same thread further down and a blocking send would hang the
  // test.
  constexpr std::size_t kBytes = 512 * 1024;
  Bytes expected;
  for (int i = 0; i < kSends; ++i) {
    // Each chunk is filled with its own number, 1 to 16, so a mixed order shows up as a wrong
    // byte.
    const Bytes chunk(kBytes, static_cast<std::uint8_t>(i + 1));
    client.Send(chunk, 0, static_cast<std::int32_t>(chunk.size()));
    expected.insert(expected.end(), chunk.begin(), chunk.end());
  }
  // A message goes through the same queue as raw bytes and has to come after all the chunks.
  client.SendProto<std::string>(9, "tail");
  const Bytes tail = Frame(9, "tail");
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_TRUE(ServerRead(expected.size()) == expected) << "sends were interleaved or cut";
  EXPECT_TRUE(client.Errors().empty());
}

TEST_F(SocketTest, SendsStillQueuedAtCloseFailAndNeverGoOutOnTheNextConnection) {
  FramedSocket client("127.0.0.1", Port());
  client.SetDebug(false);
  client.Connect();
  Accept();
  // The server reads nothing: the first send fills the socket buffers, the others wait behind it.
  const Bytes big(8 * 1024 * 1024, 0xAB);
  client.Send(big, 0, static_cast<std::int32_t>(big.size()));
  constexpr std::size_t kQueued = 63;
  const Bytes small(1024, 0xCD);
  for (std::size_t i = 0; i < kQueued; ++i) client.Send(small, 0, static_cast<std::int32_t>(small.size()));
  client.Close();
  // The peer has to be closed before Accept uses it again, because asio refuses to accept into an
  // open socket.
  peer.close();
  client.Connect();
  ASSERT_TRUE(client.IsConnected());
  Accept();
  client.SendProto<std::string>(9, "fresh");
  const Bytes fresh = Frame(9, "fresh");
  // The frame is 9 bytes long. Anything left over from the old connection would come first and
  // show as 0xAB or 0xCD.
  EXPECT_EQ(ServerRead(fresh.size()), fresh) << "bytes of the closed connection were sent on the new one";
  // The big send counts too, which makes 64 failures. They are reported from another thread, so
  // they may still be arriving when the new connection already works.
  EXPECT_TRUE(Eventually([&] { return client.Errors().size() == kQueued + 1; }))
      << client.Errors().size() << " of " << kQueued + 1 << " sends reported as failed";
  EXPECT_EQ(client.Errors(), std::vector<ErrorEnum>(kQueued + 1, ErrorEnum::Send));
}

// Closing must not end receiving for good: a second Connect on the same object has to start it
// again.
TEST_F(SocketTest, ReconnectAfterCloseReceivesOnTheNewConnection) {
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  Accept();
  client.Close();
  peer.close();
  client.Connect();
  ASSERT_TRUE(client.IsConnected());
  Accept();
  Listen(4);
  ServerWrite(Frame(4, "again"));
  ASSERT_TRUE(Eventually([] { return HandlerDispatcher::Ince().QueuedCount() == 1; }));
  Tick();
  EXPECT_EQ(delivered, (std::vector<std::string>{"4:again"}));
  EXPECT_TRUE(client.Errors().empty());
}

// The errors are read without waiting, so the failure has to be reported before Connect returns,
// and it has to leave the client closed.
TEST_F(SocketTest, ClientWithoutReceiveRoomFailsToReceiveAtOnce) {
  FramedSocket client("127.0.0.1", Port(), 0);
  client.Connect();
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Receive}));
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketTest, ServerCloseStopsReceivingWithoutNotice) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  Accept();
  // The message is written before the close and must still be decoded; an orderly close delivers
  // the bytes sent ahead of it.
  ServerWrite(Frame(3, "bye"));
  peer.close();
  ASSERT_TRUE(Eventually([] { return HandlerDispatcher::Ince().QueuedCount() == 1; }));
  ASSERT_TRUE(Eventually([&] { return !client.Receiving(); })) << "the end of the stream stops receiving";
  EXPECT_TRUE(client.IsConnected()) << "connected in its own view";
  EXPECT_TRUE(client.Errors().empty());
  client.Close();
  EXPECT_FALSE(client.IsConnected());
  // The receive had already ended with the stream, so Close finds none to cut short. Closing while
  // one is pending does log this line.
  EXPECT_FALSE(Logged(log, "Receive error , is not connected")) << "no receive was outstanding";
}

TEST_F(SocketTest, ServerResetIsAReceiveFailureThatClosesTheClient) {
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  Accept();
  // Lingering for zero seconds makes the close send a reset in place of the orderly end of stream,
  // which the client sees as a failed receive.
  peer.set_option(asio::socket_base::linger(true, 0));
  peer.close();
  ASSERT_TRUE(Eventually([&] { return client.Errors().size() == 2; }));
  // The receive failure closes the client first; shutting a reset connection down fails too.
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Close, ErrorEnum::Receive}));
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketTest, DecoderFailureClosesAndReportsReceive) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  Accept();
  ServerWrite(Frame(kBoom, "x"));
  ASSERT_TRUE(Eventually([&] { return !client.Errors().empty(); }));
  // One error and not two as after a reset: the connection itself is intact, so closing it
  // succeeds.
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Receive}));
  EXPECT_EQ(client.ErrorTexts(), (std::vector<std::string>{"bad frame"}));
  EXPECT_TRUE(Logged(log, "bad frame"));
  EXPECT_TRUE(log.Has(engine::log::Level::Info, "socket error :Receive"));
  EXPECT_FALSE(client.IsConnected());
}

// There is no connection to shut down, so the failed send must not bring a Close error with it.
TEST_F(SocketTest, SendWhenNeverConnectedReportsSendAndCloseDoesNothing) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.SendProto<std::string>(1, "lost");
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Send}));
  EXPECT_EQ(client.ErrorTexts(), (std::vector<std::string>{"is Connected"}));
  EXPECT_TRUE(Logged(log, "is connected when send"));
  EXPECT_TRUE(log.Has(engine::log::Level::Info, "socket error :Send"));
  EXPECT_FALSE(log.Contains("socket error :Close"));
}

TEST_F(SocketTest, SendOutsideTheGivenBytesIsRefused) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  Accept();
  const Bytes bytes{1, 2, 3};
  // Offset 2 and count 2 would end at byte 4 of 3. The send is refused before anything is queued,
  // and the client is closed as after other send failures.
  client.Send(bytes, 2, 2);
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Send}));
  EXPECT_TRUE(log.Contains("send message error: "));
  EXPECT_FALSE(client.IsConnected());
}

// The second call is an error but leaves the first connection open. No Accept is needed, since the
// handshake completes while the connection waits at the listener.
TEST_F(SocketTest, ConnectWhileConnectedIsReported) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.Connect();
  client.Connect();
  EXPECT_TRUE(log.Has(engine::log::Level::Info, "It's Connected"));
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Connect}));
  EXPECT_EQ(client.ErrorTexts(), (std::vector<std::string>{"it's connected"}));
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(SocketTest, RefusedConnectIsLoggedAsAnErrorAndReported) {
  // Read before the acceptor is closed, because a closed one has no local endpoint to ask for.
  const std::int32_t port = Port();
  acceptor.close();  // nothing listens there any more
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", port);
  client.Connect();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.Errors(), (std::vector<ErrorEnum>{ErrorEnum::Connect}));
  // Stops the test if the list is empty, as the next line takes its first element. The text comes
  // from the system and differs between platforms, so it is compared with the log and not with a
  // fixed string.
  ASSERT_EQ(client.ErrorTexts().size(), 1u);
  EXPECT_TRUE(log.Has(engine::log::Level::Error, "Error:" + client.ErrorTexts()[0]));
  EXPECT_FALSE(Logged(log, "connectSuccess"));
}

// The switch covers the lines that start with "Tread "; the success line is logged regardless.
TEST_F(SocketTest, DebugOffSilencesTheSocketsOwnLines) {
  engine::log::Capture log;
  FramedSocket client("127.0.0.1", Port());
  client.SetDebug(false);
  client.Connect();
  EXPECT_FALSE(log.Contains("Tread "));
  EXPECT_TRUE(log.Has(engine::log::Level::Info, "connect success!!!"));
}

using DispatcherTest = SocketTest;

TEST_F(DispatcherTest, MessagesQueuedByAWorkerThreadAreDeliveredInArrivalOrderIncludingOnesAddedMeanwhile) {
  DelegateCallBack<std::any> chain([this](std::any proto) {
    delivered.push_back("5:" + std::any_cast<std::string>(proto));
    // The size test lets the first delivery alone add a message; without it each delivery would
    // queue another and Update would not end.
    if (delivered.size() == 1) HandlerDispatcher::Ince().SafeAddHandler(5, std::string("added meanwhile"));
  });
  HandlerDispatcher::Ince().On<std::any>(5, chain);
  handlers.emplace_back(5, chain);
  std::thread worker([] {
    HandlerDispatcher::Ince().SafeAddHandler(5, std::string("a"));
    HandlerDispatcher::Ince().SafeAddHandler(5, std::string("b"));
  });
  worker.join();
  // The added message goes behind "b" and is still delivered by this one Update, which works until
  // the queue is empty.
  HandlerDispatcher::Ince().Update();
  EXPECT_EQ(delivered, (std::vector<std::string>{"5:a", "5:b", "5:added meanwhile"}));
}

// Without a handler the message leaves the queue all the same and is not kept for one registered
// later.
TEST_F(DispatcherTest, MessagesWithoutHandlerAreDropped) {
  HandlerDispatcher::Ince().SafeAddHandler(99, std::string("nobody"));
  Tick();
  EXPECT_EQ(HandlerDispatcher::Ince().QueuedCount(), 0u);
}

// An empty payload gives an empty optional, while a payload of another type throws, so callers can
// tell "no message" from "wrong type".
TEST(HandleDataTest, GetProtoGivesTheMessageNoneOrATypeError) {
  const Orvex::Net::HandleData text(1, std::string("x"));
  EXPECT_EQ(text.MsgId(), 1);
  EXPECT_EQ(text.GetProto<std::string>(), "x");
  EXPECT_THROW(text.GetProto<int>(), std::bad_any_cast);
  EXPECT_EQ(Orvex::Net::HandleData(2, std::any()).GetProto<std::string>(), std::nullopt);
}

TEST(ErrorCodeTest, OnlyZeroPasses) {
  engine::log::Capture log;
  EXPECT_TRUE(Orvex::Net::ErrorCode::Check(Orvex::Net::ErrorCode::Suc));
  EXPECT_FALSE(Orvex::Net::ErrorCode::Check(-4));
  // The whole log is compared, so the passing code must not have written a line.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Error:error code = -4"}));
}

TEST(NetManagerTest, HoldsNoSocketUntilOneIsSet) {
  EXPECT_EQ(Orvex::Manager::NetManager::Ince().Socket(), nullptr);
}

}  // namespace
