#pragma once
// Waiting for an HTTP request inside a routine: co_await engine::WaitForRequest(request).
#include "engine/core/Routine.h"
#include "engine/net/HttpClient.h"

namespace engine {

inline WaitUntil WaitForRequest(HttpRequestPtr request) {
  return WaitUntil{[request = std::move(request)] { return !request || request->IsDone(); }};
}

}  // namespace engine
