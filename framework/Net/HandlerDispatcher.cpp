/*
 * Carries messages between threads through a locked deque: SafeAddHandler appends, and Update, run
 * by a timer, pops them one by one and sends each to the handlers of its id. _queued mirrors the
 * deque's size and is written only under the lock.
 */
#include "framework/Net/HandlerDispatcher.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/core/EngineState.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Manager/TimeManger.h"

namespace Orvex::Net {

HandlerDispatcher& HandlerDispatcher::Ince() {
  struct Holder {
    // Plain new, because std::make_unique could not reach the protected constructor.
    std::unique_ptr<HandlerDispatcher> dispatcher{new HandlerDispatcher()};
  };
  return *engine::EngineState::Part<Holder>().dispatcher;
}

HandlerDispatcher::HandlerDispatcher() {
  Manager::TimeManger::Ins().Schedule([this] { Update(); }, 0.01f, 0.f, 0);
}

void HandlerDispatcher::SafeAddHandler(std::int32_t msgId, std::any proto) {
  std::lock_guard lock(_lock);
  _handlerList.emplace_back(msgId, std::move(proto));
  _queued.store(_handlerList.size(), std::memory_order_release);
}

void HandlerDispatcher::Update() {
  // Runs every 0.01 s: with nothing queued it takes no lock.
  if (_queued.load(std::memory_order_acquire) == 0) return;
  for (;;) {
    std::optional<HandleData> data;
    {
      // The lock ends with this block, before Send, so a handler may call SafeAddHandler without
      // deadlock; the loop then delivers that message too.
      std::lock_guard lock(_lock);
      if (_handlerList.empty()) return;
      data.emplace(std::move(_handlerList.front()));
      _handlerList.pop_front();
      _queued.store(_handlerList.size(), std::memory_order_relaxed);
    }
    Extends::LoggerOut::Info("queue");
    Send<std::any>(data->MsgId(), data->Proto());
  }
}

std::size_t HandlerDispatcher::QueuedCount() const {
  std::lock_guard lock(_lock);
  return _handlerList.size();
}

}  // namespace Orvex::Net
