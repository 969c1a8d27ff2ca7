#pragma once
// A small state machine keyed by state name. A transition is requested by setting NextState
// and takes effect at the next Update: that call exits the old state and enters the new one,
// and the new state's first update comes with the following Update. Setting NextState to
// "None" leaves the current state at once. A blackboard of named typed parameters travels
// with the machine.
//
// Programming errors are reported as error log lines and change nothing:
//  - registering a state under a name already used (or under the reserved "None"): the new
//    state is refused and Add returns none;
//  - a pending transition to a name that is not registered when Update takes it (for example
//    after Clear): the transition is dropped and the current state stays, not re-entered.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace Orvex::Extends {

class LiteFSM;

class LiteFSMState {
 public:
  using Callback = std::function<void(LiteFSMState&)>;

  LiteFSMState() = default;
  virtual ~LiteFSMState() = default;
  LiteFSMState(const LiteFSMState&) = delete;
  LiteFSMState& operator=(const LiteFSMState&) = delete;

  std::string Name = "None";
  // The state left when this one was entered; "None" when entered from no state.
  std::string LastState = "None";
  float TickTime = 0.f;       // seconds spent in the state, summed over its updates
  float DeltaTime = 0.f;      // the deltaTime of the last update
  std::int32_t LoopTimes = 0; // updates since the state was entered
  LiteFSM* Performer = nullptr;

  Callback OnUpdate;
  Callback OnFixedUpdate;
  Callback OnEnter;
  Callback OnExit;

  // Derived states may override these instead of setting callbacks.
  virtual void OnNotifyUpdate();
  virtual void OnNotifyFixedUpdate();
  virtual void OnNotifyEnter();
  virtual void OnNotifyExit();
};

class LiteFSM {
 public:
  // The reserved name meaning "no state".
  static constexpr const char* None = "None";

  LiteFSM() = default;
  ~LiteFSM() = default;
  LiteFSM(const LiteFSM&) = delete;
  LiteFSM& operator=(const LiteFSM&) = delete;

  // Registers `state` under `name` (setting its Name and Performer) and returns it; none
  // when the name is taken or reserved (logged as an error).
  LiteFSMState* Add(const std::string& name, std::unique_ptr<LiteFSMState> state);
  // Registers a plain state with these callbacks (each may be empty).
  LiteFSMState* Add(const std::string& name, LiteFSMState::Callback onEnter, LiteFSMState::Callback onUpdate,
                    LiteFSMState::Callback onFixedUpdate, LiteFSMState::Callback onExit);

  const std::string& NextState() const { return mNextState; }
  void SetNextState(const std::string& value);
  LiteFSMState* CurState() const { return mCurState; }
  bool StateLocked() const { return mStateLocked; }
  void SetStateLocked(bool locked) { mStateLocked = locked; }
  // A current state exists and has that name.
  bool IsState(std::string_view stateName) const;
  // Registered state by name, or none.
  LiteFSMState* GetState(std::string_view name) const;

  void Update(float deltaTime);
  void FixedUpdate();
  // Forgets the current state (without exit notice) and every registered state.
  void Clear();

  // Blackboard: Set* inserts or replaces and returns the value; Get* returns the stored
  // value or the default.
  std::int32_t SetIntParam(const std::string& paramName, std::int32_t value);
  float SetFloatParam(const std::string& paramName, float value);
  std::int64_t SetLongParam(const std::string& paramName, std::int64_t value);
  bool SetBoolParam(const std::string& paramName, bool value);
  std::string SetStringParam(const std::string& paramName, std::string value);
  glm::vec3 SetVec3Param(const std::string& paramName, glm::vec3 value);
  engine::Node* SetGameObjParam(const std::string& paramName, engine::Node* value);

  std::int32_t GetIntParam(const std::string& paramName, std::int32_t defaultInt) const;
  float GetFloatParam(const std::string& paramName, float defaultfloat) const;
  std::int64_t GetLongParam(const std::string& paramName, std::int64_t defaultLong) const;
  bool GetBoolParam(const std::string& paramName, bool defaultBool) const;
  std::string GetStringParam(const std::string& paramName, const std::string& defaultString) const;
  glm::vec3 GetVec3Param(const std::string& paramName, glm::vec3 defaultVec3 = glm::vec3(0.f)) const;
  // A stored scene object that has since been destroyed reads as none.
  engine::Node* GetGameObjParam(const std::string& paramName, engine::Node* defaultObj = nullptr) const;

 private:
  // Keeps states removed by Clear alive until the notification that called it has returned.
  void Retire();

  std::map<std::string, std::unique_ptr<LiteFSMState>, std::less<>> mStates;
  LiteFSMState* mCurState = nullptr;
  std::string mNextState = None;
  bool mStateLocked = false;
  int mNotifying = 0;
  std::vector<std::unique_ptr<LiteFSMState>> mRetired;

  std::map<std::string, std::int32_t> mIntParams;
  std::map<std::string, float> mFloatParams;
  std::map<std::string, std::int64_t> mLongParams;
  std::map<std::string, bool> mBoolParams;
  std::map<std::string, std::string> mStringParams;
  std::map<std::string, glm::vec3> mVec3Params;
  std::map<std::string, engine::Ref<engine::Node>> mSceneObjectParams;
};

}  // namespace Orvex::Extends
