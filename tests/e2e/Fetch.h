#pragma once
// A request through the engine's real HTTP client, waited for on the test's own thread.
#include <chrono>
#include <thread>
#include <utility>

#include "engine/net/HttpClient.h"

namespace sftest {

// Sends `spec` and polls the client until the request is done or `limit` has passed; its
// result (still empty when it did not end in time).
inline engine::HttpResult Fetch(engine::HttpRequestSpec spec, std::chrono::seconds limit) {
  engine::HttpRequestPtr request = engine::HttpClient::Instance().Send(std::move(spec));
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
    engine::HttpClient::Instance().Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request->Result();
}

}  // namespace sftest
