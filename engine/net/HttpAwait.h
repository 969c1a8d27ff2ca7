#pragma once
// Waiting for an HTTP request inside a routine: co_await engine::WaitForRequest(request).
#include <utility>

#include "engine/core/Routine.h"
#include "engine/net/HttpClient.h"

namespace engine {

// Resumes once the request is done. A routine stopped while it waits here (its component or
// scene destroyed) aborts the request: nobody is left to read the reply, and a transfer left
// running would hold a connection and the client's polling until its timeout.
class WaitForRequest {
 public:
  explicit WaitForRequest(HttpRequestPtr request) : request_(std::move(request)) {}
  ~WaitForRequest() {
    if (request_ && !request_->IsDone()) HttpClient::Instance().Abort(request_);
  }
  WaitForRequest(const WaitForRequest&) = delete;
  WaitForRequest& operator=(const WaitForRequest&) = delete;

  bool await_ready() const { return !request_ || request_->IsDone(); }
  void await_suspend(Routine::Handle h) {
    WaitUntil{[request = request_] { return request->IsDone(); }}.await_suspend(h);
  }
  void await_resume() const noexcept {}

 private:
  HttpRequestPtr request_;
};

}  // namespace engine
