#pragma once
// The state machine an Animator runs: parameters, states and conditioned transitions, read
// from a JSON asset ("Anim/Player" → assets/Anim/Player.json):
//
//   { "parameters": [ {"name": "Idle", "type": "bool", "default": true},
//                     {"name": "Atk", "type": "int"}, {"name": "Jump", "type": "trigger"} ],
//     "defaultState": "Idle",                    // optional: else the first state
//     "behaviours": ["PlayerAnimState"],         // optional: told about every state
//     "states": [ {"name": "Idle", "length": 1.0, "loop": true, "speed": 1.0, "behaviours": []} ],
//     "transitions": [
//       {"from": "*", "to": "Atk1", "conditions": [{"parameter": "Atk", "mode": "equals", "value": 1}]},
//       {"from": "Atk1", "to": "Idle", "exitTime": true},
//       {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}]} ] }
//
// Conditions: a bool has "value" (true or false, default true); an int has "mode" (equals,
// notEquals, greater, less; default equals) and "value"; a trigger has neither and is consumed
// when its transition fires. "exitTime" (true = 1, or a fraction of the state's length) holds a
// transition back until the state has played that long. "from": "*" is any state; such a
// transition does not re-enter the state it leads to unless "canTransitionToSelf" is true.
// Unknown keys, states, parameters and behaviours are load errors naming the file and field.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"

namespace engine {

enum class AnimParamType { Bool, Int, Trigger };

struct AnimParameter {
  std::string name;
  AnimParamType type = AnimParamType::Bool;
  int defaultValue = 0;  // bools and triggers as 0 / 1
};

struct AnimCondition {
  enum class Mode { If, IfNot, Equals, NotEquals, Greater, Less };
  int parameter = -1;  // index into the controller's parameters
  Mode mode = Mode::If;
  int value = 0;
};

struct AnimTransition {
  int from = -1;  // -1: any state
  int to = -1;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.f;  // fraction of the source state's length
  bool canTransitionToSelf = false;
};

struct AnimState {
  std::string name;
  float length = 1.f;  // seconds at speed 1
  bool loop = false;
  float speed = 1.f;
  std::vector<std::string> behaviours;
};

class AnimatorController : public Asset {
 public:
  // Parses a controller; `fileName` names it in error texts. Throws LoadError.
  static std::shared_ptr<AnimatorController> Parse(const nlohmann::json& json, const std::string& fileName);
  // The controller asset at `path` (no extension), through Resources (cached there). Throws
  // LoadError when it is missing or malformed.
  static std::shared_ptr<const AnimatorController> Load(std::string_view path);

  const std::string& FileName() const { return fileName_; }
  const std::vector<AnimParameter>& Parameters() const { return parameters_; }
  const std::vector<AnimState>& States() const { return states_; }
  const std::vector<AnimTransition>& Transitions() const { return transitions_; }
  const std::vector<std::string>& Behaviours() const { return behaviours_; }
  int DefaultState() const { return defaultState_; }
  // The transitions a machine in `state` tries, in the order it tries them: those from any
  // state, then the state's own, each in file order (indices into Transitions()).
  const std::vector<int>& Candidates(int state) const { return candidates_[static_cast<std::size_t>(state)]; }
  // Index by name, or -1.
  int FindParameter(std::string_view name) const;
  int FindState(std::string_view name) const;

 private:
  std::string fileName_;
  std::vector<AnimParameter> parameters_;
  std::vector<AnimState> states_;
  std::vector<AnimTransition> transitions_;
  std::vector<std::string> behaviours_;
  std::map<std::string, int, std::less<>> parameterIndex_, stateIndex_;
  std::vector<std::vector<int>> candidates_;  // per state
  int defaultState_ = 0;

  friend struct ControllerParser;
};

// Resources::Load<AnimatorController>("Anim/Player").
template <>
struct AssetKind<AnimatorController> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<AnimatorController> Decode(const AssetSource& src);
};

}  // namespace engine
