#pragma once
// Frame-driven timers: a callback runs after a delay, then at a fixed period, a given number
// of times or without end. The game calls Update once per frame; timers advance by the
// engine's scaled frame delta, so they stand still while the time scale is 0.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/Extends/Singleton.h"

namespace Orvex::Manager {

class TimeManger : public Extends::Singleton<TimeManger> {
 public:
  using TimerHandler = std::function<void()>;

  struct TimerNode {
    TimerHandler callback;
    float repeatRate = 0.f;  // seconds between calls after the first
    float time = 0.f;        // delay before the first call; 0 after the first call
    std::int32_t repeat = 0; // calls still to make; 0 or below: without end
    float passedTime = 0.f;  // compared with time + repeatRate
    bool isRemoved = false;  // cancelled or finished; dropped by Update
    std::int32_t timerId = 0;
  };

  TimeManger() = default;

  // Schedules `methodName` and returns the new timer's id (1, 2, 3 ... never reused).
  std::int32_t Schedule(TimerHandler methodName, float repeatRate, float time, std::int32_t repeat);
  // Cancels a timer (live or scheduled since the last Update); the callback is not called again.
  void Unschedule(std::int32_t timerId);
  // Advances every timer by this frame's delta and calls those that are due.
  void Update();

  // Timers live or scheduled and not yet dropped (for diagnostics and tests).
  std::size_t Count() const { return timers.size() + newAddTimers.size(); }

 private:
  TimerNode* FindLive(std::int32_t timerId);

  // Live timers, kept in id order (= scheduling order) for lookup by id.
  std::vector<TimerNode> timers;
  // Ids of timers to drop at the end of the current Update.
  std::vector<std::int32_t> removeTimers;
  // Timers scheduled since the last Update began.
  std::vector<TimerNode> newAddTimers;
  std::int32_t autoIncId = 1;
};

}  // namespace Orvex::Manager
