#pragma once
// A real HTTP server for tests (cpp-httplib) on 127.0.0.1 and a free port, run on its own
// thread: every GET, POST and DELETE is logged, then answered by the test's handler.
// Header only: each test program compiles it with its own cpp-httplib settings.
// httplib first: the resolver header it pulls in defines DELETE, which HttpVerb.h removes.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sftest {

class LoopbackHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
  };
  // `hit` counts the requests so far, this one included (1 for the first).
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, int hit)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    auto route = [this](const httplib::Request& req, httplib::Response& res) {
      int hit;
      {
        std::lock_guard lock(mutex_);
        log_.push_back({req.method, req.target, req.body});
        hit = static_cast<int>(log_.size());
      }
      if (handler_) handler_(req, res, hit);
    };
    server_.Get(".*", route);
    server_.Post(".*", route);
    server_.Delete(".*", route);
    server_.set_keep_alive_max_count(1);  // one request per connection: stopping never waits
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would hang.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackHttpServer() {
    server_.stop();
    thread_.join();
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Every request so far, in arrival order.
  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> log_;
};

}  // namespace sftest
