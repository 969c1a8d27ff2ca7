#pragma once
// Moves decoded messages from the socket's worker thread to the main thread and calls the
// handlers registered per message id there. Handlers register with
//   HandlerDispatcher::Ince().On<std::any>(msgId, callback)
// and receive the message object as their one argument.
#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "framework/Extends/EventDispatcher.h"
#include "framework/Net/HandleData.h"

namespace Orvex::Net {

class HandlerDispatcher : public Extends::EventDispatcher<std::int32_t> {
 public:
  // Created on first use (on the main thread: its constructor schedules Update every 0.01 s
  // on the timer manager); never destroyed.
  static HandlerDispatcher& Ince();

  // Queues a message; any thread (a client's Decode calls it on the worker thread).
  void SafeAddHandler(std::int32_t msgId, std::any proto);
  // Main thread: delivers every queued message, and any added meanwhile, in arrival order.
  // Handlers run outside the lock. When a handler fails, the messages after it stay queued.
  void Update();

  std::size_t QueuedCount() const;

 protected:
  HandlerDispatcher();

 private:
  mutable std::mutex _lock;
  std::deque<HandleData> _handlerList;
  std::atomic<std::size_t> _queued{0};  // _handlerList.size() as of the last change, read without the lock
};

}  // namespace Orvex::Net
