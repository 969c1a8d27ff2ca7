/*
 * Keeps one handler list per event in a map held by the engine state, keyed by the text EventName
 * makes.
 */
#include "game/EventMgr.h"

#include "engine/core/EngineState.h"

namespace {
struct GameEvents {
  std::map<std::string, MEvent> entries;
};
}  // namespace

std::map<std::string, MEvent>& EventMgr::deleagteDic() { return engine::EngineState::Part<GameEvents>().entries; }

std::string EventName(EventNames eventName) {
  switch (eventName) {
    case EventNames::ChangeGold:
      return "ChangeGold";
  }
  // A value outside the enum still gets a usable key, its number: 7 becomes "7".
  return std::to_string(static_cast<int>(eventName));
}

void EventMgr::Add(EventNames eventName, const MyDelegate& action) {
  deleagteDic()[EventName(eventName)].mHandle += action;
}

void EventMgr::Remove(EventNames eventName, const MyDelegate& action) {
  auto it = deleagteDic().find(EventName(eventName));
  if (it != deleagteDic().end()) it->second.mHandle -= action;
}

void EventMgr::Invoke(EventNames eventName, const std::any& data) {
  auto it = deleagteDic().find(EventName(eventName));
  if (it == deleagteDic().end() || it->second.mHandle.Empty()) return;
  // Copied because a handler may add or remove handlers, which would otherwise alter the list
  // being run.
  const MyDelegate handlers = it->second.mHandle;  // the list as it is now
  handlers(data);
}
