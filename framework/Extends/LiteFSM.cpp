/*
 * Drives named states from Update and FixedUpdate: a name requested through SetNextState waits in
 * mNextState until Update looks it up in mStates, sends the exit and enter notices and moves
 * mCurState. Each notice is a virtual OnNotify method whose base version calls the matching
 * callback if one is set. Callbacks may call back into the machine and even clear it, so notices
 * run inside a NotifyScope, which shares mNotifying and mRetired with Retire to delay the
 * destruction of states.
 */
#include "framework/Extends/LiteFSM.h"

#include <utility>

#include "framework/Extends/LoggerOut.h"

namespace Orvex::Extends {

void LiteFSMState::OnNotifyUpdate() {
  // Counted before the callback, so the first update after entry sees LoopTimes at 1. An override
  // that does not call this base version leaves the count untouched.
  ++LoopTimes;
  if (OnUpdate) OnUpdate(*this);
}

void LiteFSMState::OnNotifyFixedUpdate() {
  if (OnFixedUpdate) OnFixedUpdate(*this);
}

void LiteFSMState::OnNotifyEnter() {
  LoopTimes = 0;
  if (OnEnter) OnEnter(*this);
}

void LiteFSMState::OnNotifyExit() {
  if (OnExit) OnExit(*this);
}

namespace {
// Counts nested notifications so that states cleared by a callback outlive the call.
class NotifyScope {
 public:
  NotifyScope(int& depth, std::vector<std::unique_ptr<LiteFSMState>>& retired)
      : depth_(depth), retired_(retired) {
    ++depth_;
  }
  ~NotifyScope() {
    // Only the outermost scope frees retired states. When OnUpdate requests "None", the depth runs
    // 1, 2, 1, 0, and a state cleared on the way lives until the 0.
    if (--depth_ == 0) retired_.clear();
  }
  NotifyScope(const NotifyScope&) = delete;
  NotifyScope& operator=(const NotifyScope&) = delete;

 private:
  int& depth_;
  std::vector<std::unique_ptr<LiteFSMState>>& retired_;
};
}  // namespace

LiteFSMState* LiteFSM::Add(const std::string& name, std::unique_ptr<LiteFSMState> state) {
  // The parameter owns the state, so a refused one is destroyed when Add returns.
  if (!state) {
    LoggerOut::Error("LiteFSM.Add: state \"" + name + "\" is null");
    return nullptr;
  }
  if (name == None) {
    LoggerOut::Error("LiteFSM.Add: \"None\" is reserved and cannot name a state");
    return nullptr;
  }
  if (mStates.count(name) != 0) {
    LoggerOut::Error("LiteFSM.Add: a state named \"" + name + "\" is already registered");
    return nullptr;
  }
  state->Name = name;
  state->Performer = this;
  // Taken before the move below, which leaves `state` empty.
  LiteFSMState* raw = state.get();
  mStates.emplace(name, std::move(state));
  return raw;
}

LiteFSMState* LiteFSM::Add(const std::string& name, LiteFSMState::Callback onEnter,
                           LiteFSMState::Callback onUpdate, LiteFSMState::Callback onFixedUpdate,
                           LiteFSMState::Callback onExit) {
  auto state = std::make_unique<LiteFSMState>();
  state->OnEnter = std::move(onEnter);
  state->OnUpdate = std::move(onUpdate);
  state->OnFixedUpdate = std::move(onFixedUpdate);
  state->OnExit = std::move(onExit);
  return Add(name, std::move(state));
}

void LiteFSM::SetNextState(const std::string& value) {
  // The lock turns away new requests only; a transition already pending is still taken by Update.
  if (mStateLocked) return;
  if (mCurState != nullptr && mCurState->Name == value) {
    // Asking for the current state cancels a pending move: in state A, requesting B and then A
    // leaves A running with no exit or enter notice.
    mNextState = None;
    return;
  }
  mNextState = value;
  if (value == None && mCurState != nullptr) {
    NotifyScope scope(mNotifying, mRetired);
    mCurState->OnNotifyExit();
    mCurState = nullptr;
  }
}

bool LiteFSM::IsState(std::string_view stateName) const {
  return mCurState != nullptr && mCurState->Name == stateName;
}

LiteFSMState* LiteFSM::GetState(std::string_view name) const {
  auto it = mStates.find(name);
  return it == mStates.end() ? nullptr : it->second.get();
}

void LiteFSM::Update(float deltaTime) {
  // Opened before any notice, so `next` and the running state stay readable below even if a
  // callback calls Clear.
  NotifyScope scope(mNotifying, mRetired);
  if (mNextState != None) {
    LiteFSMState* next = GetState(mNextState);
    if (next == nullptr) {
      LoggerOut::Error("LiteFSM.Update: no state named \"" + mNextState + "\" is registered");
      mNextState = None;
      return;
    }
    // Written before the exit notice, while mCurState still points to the state being left.
    next->LastState = mCurState != nullptr ? mCurState->Name : std::string(None);
    next->TickTime = 0.f;
    if (mCurState != nullptr) mCurState->OnNotifyExit();
    // Reset after the exit notice and before the enter notice, so a request made in OnEnter stays
    // pending for the following Update.
    mNextState = None;
    // An exit callback that cleared the machine has taken the next state away as well.
    if (GetState(next->Name) != next) {
      mCurState = nullptr;
      return;
    }
    mCurState = next;
    next->OnNotifyEnter();
    return;
  }
  if (mCurState != nullptr) {
    // Time is added before the callback, which therefore sees it included. The Update that enters
    // a state returns earlier and adds nothing: with steps of 0.5, the entering call leaves
    // TickTime at 0 and the next one makes it 0.5.
    mCurState->TickTime += deltaTime;
    mCurState->DeltaTime = deltaTime;
    mCurState->OnNotifyUpdate();
  }
}

void LiteFSM::FixedUpdate() {
  // A pending transition already silences the old state here, so no fixed update reaches it
  // between the request and the Update that takes it.
  if (mNextState != None || mCurState == nullptr) return;
  NotifyScope scope(mNotifying, mRetired);
  mCurState->OnNotifyFixedUpdate();
}

void LiteFSM::Clear() {
  // mNextState, the lock and the blackboard are left as they are.
  mCurState = nullptr;
  Retire();
}

void LiteFSM::Retire() {
  if (mNotifying > 0) {
    // Ownership moves to mRetired because a callback of one of these states may still be running;
    // outside a notification the clear below destroys them directly.
    for (auto& [name, state] : mStates) mRetired.push_back(std::move(state));
  }
  mStates.clear();
}

std::int32_t LiteFSM::SetIntParam(const std::string& paramName, std::int32_t value) {
  return mIntParams[paramName] = value;
}
float LiteFSM::SetFloatParam(const std::string& paramName, float value) { return mFloatParams[paramName] = value; }
std::int64_t LiteFSM::SetLongParam(const std::string& paramName, std::int64_t value) {
  return mLongParams[paramName] = value;
}
bool LiteFSM::SetBoolParam(const std::string& paramName, bool value) { return mBoolParams[paramName] = value; }
std::string LiteFSM::SetStringParam(const std::string& paramName, std::string value) {
  return mStringParams[paramName] = std::move(value);
}
glm::vec3 LiteFSM::SetVec3Param(const std::string& paramName, glm::vec3 value) {
  return mVec3Params[paramName] = value;
}
engine::Node* LiteFSM::SetGameObjParam(const std::string& paramName, engine::Node* value) {
  mSceneObjectParams[paramName] = engine::Ref<engine::Node>(value);
  return value;
}

namespace {
// Returns a copy, so the result does not depend on the map or the fallback staying alive. Each
// value type has its own map, so one name can hold an int and a float independently.
template <class Map, class T>
T Lookup(const Map& map, const std::string& name, const T& fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}
}  // namespace

std::int32_t LiteFSM::GetIntParam(const std::string& paramName, std::int32_t defaultInt) const {
  return Lookup(mIntParams, paramName, defaultInt);
}
float LiteFSM::GetFloatParam(const std::string& paramName, float defaultfloat) const {
  return Lookup(mFloatParams, paramName, defaultfloat);
}
std::int64_t LiteFSM::GetLongParam(const std::string& paramName, std::int64_t defaultLong) const {
  return Lookup(mLongParams, paramName, defaultLong);
}
bool LiteFSM::GetBoolParam(const std::string& paramName, bool defaultBool) const {
  return Lookup(mBoolParams, paramName, defaultBool);
}
std::string LiteFSM::GetStringParam(const std::string& paramName, const std::string& defaultString) const {
  return Lookup(mStringParams, paramName, defaultString);
}
glm::vec3 LiteFSM::GetVec3Param(const std::string& paramName, glm::vec3 defaultVec3) const {
  return Lookup(mVec3Params, paramName, defaultVec3);
}
engine::Node* LiteFSM::GetGameObjParam(const std::string& paramName, engine::Node* defaultObj) const {
  auto it = mSceneObjectParams.find(paramName);
  // The default covers only a name that was never stored; a stored object that has been destroyed
  // gives none, not defaultObj.
  return it == mSceneObjectParams.end() ? defaultObj : it->second.Get();
}

}  // namespace Orvex::Extends
