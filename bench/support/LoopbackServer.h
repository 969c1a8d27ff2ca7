#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, run on its own thread: the maker's
// services as benchmarks reach them. Every GET and POST is answered by `answer`; replies go
// out without Nagle's wait, and a connection is kept for any number of requests. Header only:
// each benchmark compiles it with its own cpp-httplib settings.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>

namespace sfbench {

class LoopbackServer {
 public:
  using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    const auto route = [this](const httplib::Request& req, httplib::Response& res) { answer_(req, res); };
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.set_tcp_nodelay(true);
    // A connection serves every request, as the services' own servers let it: a new one
    // every few requests would time handshakes rather than our code.
    server_.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would hang.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  Answer answer_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace sfbench
