#pragma once
// The game's own event bus, keyed by event name; separate from the framework's EventManager.
#include <any>
#include <map>
#include <string>

#include "framework/Extends/DelegateCallBack.h"

enum class EventNames : int {
  ChangeGold = 0,  // data: the new gold total as std::int64_t
};

// The key of an event: its member name ("ChangeGold").
std::string EventName(EventNames eventName);

// A handler taking one boxed value. Handlers are equal when target and function are equal.
using MyDelegate = Orvex::Extends::DelegateCallBack<const std::any&>;

struct MEvent {
  MyDelegate mHandle;  // every handler, in the order added
};

class EventMgr {
 public:
  EventMgr() = delete;

  // Creates the event's entry if missing, then adds the handler.
  static void Add(EventNames eventName, const MyDelegate& action);
  // Removes the handler (its last registration) if the entry exists; the entry stays.
  static void Remove(EventNames eventName, const MyDelegate& action);
  // Calls every handler of the event with `data`, in the order added; nothing when none.
  // Handlers added or removed meanwhile take effect from the next Invoke.
  static void Invoke(EventNames eventName, const std::any& data);

  // Every event's entry by key: a part of the engine state (empty after a reset).
  static std::map<std::string, MEvent>& deleagteDic();
};
