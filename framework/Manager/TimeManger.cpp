#include "framework/Manager/TimeManger.h"

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"

namespace Orvex::Manager {

std::int32_t TimeManger::Schedule(TimerHandler methodName, float repeatRate, float time, std::int32_t repeat) {
  TimerNode node;
  node.callback = std::move(methodName);
  node.repeatRate = repeatRate;
  node.time = time;
  node.repeat = repeat;
  node.passedTime = repeatRate;  // so the first call comes once `time` has passed
  node.isRemoved = false;
  node.timerId = autoIncId++;
  newAddTimers.push_back(std::move(node));
  return newAddTimers.back().timerId;
}

TimeManger::TimerNode* TimeManger::FindLive(std::int32_t timerId) {
  auto it = std::lower_bound(timers.begin(), timers.end(), timerId,
                             [](const TimerNode& n, std::int32_t id) { return n.timerId < id; });
  return it != timers.end() && it->timerId == timerId ? &*it : nullptr;
}

void TimeManger::Unschedule(std::int32_t timerId) {
  if (TimerNode* node = FindLive(timerId)) {
    node->isRemoved = true;
    return;
  }
  // A timer scheduled since the last Update is cancelled too: it is taken in marked and dropped
  // without being called.
  for (TimerNode& node : newAddTimers) {
    if (node.timerId == timerId) node.isRemoved = true;
  }
}

void TimeManger::Update() {
  const float dt = engine::Time::DeltaTime();

  // Take in new timers; their ids are above every live id, so the order by id holds.
  for (TimerNode& node : newAddTimers) timers.push_back(std::move(node));
  newAddTimers.clear();

  // Callbacks may Schedule (into newAddTimers) and Unschedule (a flag) but never change `timers`.
  for (std::size_t i = 0; i < timers.size(); ++i) {
    TimerNode& node = timers[i];
    if (node.isRemoved) {
      removeTimers.push_back(node.timerId);
      continue;
    }
    node.passedTime += dt;
    if (node.passedTime < node.time + node.repeatRate) continue;
    // A throwing callback leaves Update here; this node is due again next frame.
    node.callback();
    node.passedTime -= node.time + node.repeatRate;
    node.time = 0.f;
    if (node.repeat > 0) {
      // Timers without end keep their count as it is.
      --node.repeat;
      if (node.repeat == 0) {
        node.isRemoved = true;
        removeTimers.push_back(node.timerId);
      }
    }
  }

  if (!removeTimers.empty()) {
    std::sort(removeTimers.begin(), removeTimers.end());
    std::erase_if(timers, [this](const TimerNode& n) {
      return std::binary_search(removeTimers.begin(), removeTimers.end(), n.timerId);
    });
    removeTimers.clear();
  }
}

}  // namespace Orvex::Manager
