#include "engine/net/Tcp.h"

#include <asio.hpp>

#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

struct TcpClient::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  asio::ip::tcp::socket socket{io};
  std::atomic<bool> connected{false};
  // Counts closes: an operation started under one count belongs to the connection open then,
  // and fails instead of running on a later connection.
  std::atomic<std::uint64_t> generation{0};
  // Set once by Stop, which the owner calls when no other thread uses the client any more.
  std::atomic<bool> stopped{false};
  // Receives started and not yet through their completion.
  std::atomic<std::size_t> receives{0};
  std::thread worker;

  struct PendingSend {
    std::vector<std::uint8_t> bytes;
    Completion done;
  };
  std::deque<PendingSend> sends;  // worker thread only; the front one is being written

  Impl() {
    worker = std::thread([this] { io.run(); });
  }

  bool OnWorker() { return io.get_executor().running_in_this_thread(); }

  // Runs `fn` on the worker thread and returns its result; runs it at once when already
  // there. After Stop, `fn` runs on the caller's thread (nothing else touches the socket then).
  // The caller goes on only after the completions that `fn` queued (a close's aborted
  // operations) have run: handlers posted from inside a handler join the queue when it
  // returns, so a reply sent from inside `fn` could otherwise let the caller connect again
  // before a stale completion acts on the new connection.
  template <class F>
  auto Run(F fn) -> decltype(fn()) {
    if (OnWorker() || stopped) return fn();
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    std::promise<void> drained;
    asio::post(io, [this, &task, &drained] {
      task();
      asio::post(io, [&drained] { drained.set_value(); });
    });
    drained.get_future().get();
    return result.get();
  }

  // Calls a user completion; a failure escaping it is logged rather than ending the worker.
  static void Complete(const Completion& done, const std::error_code& ec, std::size_t bytes) {
    if (!done) return;
    try {
      done(ec, bytes);
    } catch (const std::exception& e) {
      log::Error(std::string("TcpClient: completion failed: ") + e.what());
    } catch (...) {
      log::Error("TcpClient: completion failed");
    }
  }

  void WriteFront() {
    asio::async_write(socket, asio::buffer(sends.front().bytes),
                      [this](const std::error_code& ec, std::size_t n) {
                        Completion done = std::move(sends.front().done);
                        sends.pop_front();
                        Complete(done, ec, n);
                        if (!sends.empty()) WriteFront();
                      });
  }

  std::error_code DoConnect(const std::string& host, std::uint16_t port) {
    std::error_code ec;
    if (socket.is_open()) DoClose();
    const asio::ip::address_v4 literal = asio::ip::make_address_v4(host, ec);
    if (!ec) {
      socket.connect(asio::ip::tcp::endpoint(literal, port), ec);
    } else {
      asio::ip::tcp::resolver resolver(io);
      auto endpoints = resolver.resolve(asio::ip::tcp::v4(), host, std::to_string(port), ec);
      if (!ec) asio::connect(socket, endpoints, ec);
    }
    if (ec) {
      std::error_code ignored;
      socket.close(ignored);
      return ec;
    }
    connected = true;
    return {};
  }

  // Worker thread. The write in progress and the receive complete with "operation aborted";
  // the sends waiting behind the write fail with them. All these completions are queued before
  // the client reads as closed, so they run ahead of anything started after the close was seen.
  void DoClose() {
    std::error_code ignored;
    socket.close(ignored);
    for (std::size_t i = 1; i < sends.size(); ++i) {
      asio::post(io, [done = std::move(sends[i].done)] { Complete(done, asio::error::operation_aborted, 0); });
    }
    if (sends.size() > 1) sends.erase(sends.begin() + 1, sends.end());
    ++generation;
    connected = false;
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}

TcpClient::~TcpClient() { Stop(); }

std::error_code TcpClient::Connect(std::string_view host, std::uint16_t port) {
  return impl_->Run([this, h = std::string(host), port] { return impl_->DoConnect(h, port); });
}

bool TcpClient::IsConnected() const { return impl_->connected; }

std::size_t TcpClient::ReceivesPending() const { return impl_->receives; }

void TcpClient::AsyncReceive(std::span<std::uint8_t> buffer, Completion done) {
  if (impl_->stopped) {
    Impl::Complete(done, asio::error::operation_aborted, 0);
    return;
  }
  ++impl_->receives;
  asio::dispatch(impl_->io, [this, buffer, done = std::move(done), started = impl_->generation.load()]() mutable {
    if (started != impl_->generation) {
      Impl::Complete(done, asio::error::operation_aborted, 0);
      --impl_->receives;
      return;
    }
    impl_->socket.async_read_some(
        asio::buffer(buffer.data(), buffer.size()),
        [this, done = std::move(done)](const std::error_code& ec, std::size_t n) {
          // The peer closing its side is an ordinary end of stream: no error, no bytes.
          if (ec == asio::error::eof) {
            Impl::Complete(done, {}, 0);
          } else {
            Impl::Complete(done, ec, n);
          }
          --impl_->receives;
        });
  });
}

void TcpClient::AsyncSend(std::vector<std::uint8_t> bytes, Completion done) {
  if (impl_->stopped) {
    Impl::Complete(done, asio::error::operation_aborted, 0);
    return;
  }
  asio::dispatch(impl_->io, [this, bytes = std::move(bytes), done = std::move(done),
                             started = impl_->generation.load()]() mutable {
    if (started != impl_->generation) {
      Impl::Complete(done, asio::error::operation_aborted, 0);
      return;
    }
    impl_->sends.push_back({std::move(bytes), std::move(done)});
    if (impl_->sends.size() == 1) impl_->WriteFront();
  });
}

std::error_code TcpClient::Shutdown() {
  return impl_->Run([this] {
    std::error_code ec;
    impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    return ec;
  });
}

void TcpClient::Close() {
  impl_->Run([this] { impl_->DoClose(); });
}

std::error_code TcpClient::ShutdownAndClose() {
  return impl_->Run([this] {
    std::error_code ec;
    impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    impl_->DoClose();
    return ec;
  });
}

void TcpClient::Stop() {
  if (!impl_) return;
  if (impl_->stopped.exchange(true)) return;
  // Close and end the loop on the worker; operations still pending are dropped uncalled.
  asio::post(impl_->io, [this] {
    impl_->DoClose();
    impl_->io.stop();
  });
  impl_->work.reset();
  if (impl_->worker.joinable()) impl_->worker.join();
}

bool TcpClient::OnWorkerThread() const { return impl_->OnWorker(); }

}  // namespace engine
