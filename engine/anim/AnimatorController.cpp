/*
 * Turns a JSON controller document into a checked AnimatorController and answers name lookups on
 * it. Decoding parses the text, fills a new controller one section at a time, then builds the
 * per-state transition lists. Names become vector indices during reading, so parameters and states
 * have to be read before the transitions that refer to them. The first fault throws LoadError,
 * which drops the half-filled controller before a caller can hold it.
 */
#include "engine/anim/AnimatorController.h"

#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/anim/StateBehaviour.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"

namespace engine {

using nlohmann::json;

// Reads and checks a controller document, naming the file and field of every fault.
struct ControllerParser {
  // The controller being filled, held by reference: it must outlive the parser. Its private
  // members are reachable through the friend declaration.
  AnimatorController& c;

  // Being noreturn, it lets callers use a checked value straight after the test. An empty field
  // means the fault concerns the whole document, and its part of the message is dropped.
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw LoadError(c.fileName_ + ": " + (field.empty() ? what : field + ": " + what));
  }

  // Rejects a non-object first, so after this call the caller can look up keys in `obj`. For the
  // root, `field` is empty and the key is reported alone, without a leading dot.
  void OnlyKeys(const json& obj, const std::string& field, std::initializer_list<std::string_view> keys) const {
    if (!obj.is_object()) Fail(field, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (auto k : keys) known = known || it.key() == k;
      if (!known) Fail(field.empty() ? it.key() : field + "." + it.key(), "unknown key");
    }
  }

  // The result refers either into the document or to the static empty array, so it stays valid as
  // long as the document does. A key that is present but null is not treated as absent: it fails.
  const json& Array(const json& obj, const char* key, const std::string& field, bool required) const {
    static const json kEmpty = json::array();
    if (!obj.contains(key)) {
      if (required) Fail(field, "expected an array");
      return kEmpty;
    }
    if (!obj[key].is_array()) Fail(field, "expected an array");
    return obj[key];
  }

  std::string Name(const json& obj, const char* key, const std::string& field) const {
    // The order matters: indexing a const json with a missing key is undefined, and
    // get<std::string>() throws json's own exception on another type.
    if (!obj.contains(key) || !obj[key].is_string() || obj[key].get<std::string>().empty())
      Fail(field, "expected a non-empty name");
    return obj[key].get<std::string>();
  }

  float Number(const json& j, const std::string& field) const {
    if (!j.is_number()) Fail(field, "expected a number");
    return j.get<float>();
  }

  std::vector<std::string> Behaviours(const json& obj, const std::string& field) const {
    std::vector<std::string> out;
    const json& list = Array(obj, "behaviours", field, false);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string f = field + "[" + std::to_string(i) + "]";
      if (!list[i].is_string()) Fail(f, "expected a behaviour name");
      std::string name = list[i].get<std::string>();
      // Behaviour types must therefore be registered before a controller that names them is
      // parsed.
      if (!StateBehaviourRegistry::Instance().Has(name)) Fail(f, "unknown state behaviour \"" + name + "\"");
      out.push_back(std::move(name));
    }
    return out;
  }

  void Parameters(const json& root) {
    const json& list = Array(root, "parameters", "parameters", false);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string f = "parameters[" + std::to_string(i) + "]";
      const json& p = list[i];
      OnlyKeys(p, f, {"name", "type", "default"});
      AnimParameter param;
      param.name = Name(p, "name", f + ".name");
      if (c.parameterIndex_.count(param.name)) Fail(f + ".name", "duplicate parameter \"" + param.name + "\"");
      // A missing or non-string type becomes "", which matches no branch below and ends in the
      // error there.
      const std::string type = p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
      if (type == "bool") {
        param.type = AnimParamType::Bool;
      } else if (type == "int") {
        param.type = AnimParamType::Int;
      } else if (type == "trigger") {
        param.type = AnimParamType::Trigger;
      } else {
        Fail(f + ".type", "expected \"bool\", \"int\" or \"trigger\"");
      }
      if (p.contains("default")) {
        const json& d = p["default"];
        if (param.type == AnimParamType::Int) {
          // The number must be written as an integer: 3 passes, 3.0 is rejected.
          if (!d.is_number_integer()) Fail(f + ".default", "expected an integer");
          param.defaultValue = d.get<int>();
        } else if (param.type == AnimParamType::Bool) {
          if (!d.is_boolean()) Fail(f + ".default", "expected true or false");
          param.defaultValue = d.get<bool>() ? 1 : 0;
        } else {
          Fail(f + ".default", "a trigger has no default");
        }
      }
      // The size before the push is the index the parameter is about to get: 0 for the first, 1
      // for the second. The name is also needed here before the move empties it.
      c.parameterIndex_[param.name] = static_cast<int>(c.parameters_.size());
      c.parameters_.push_back(std::move(param));
    }
  }

  void States(const json& root) {
    const json& list = Array(root, "states", "states", true);
    if (list.empty()) Fail("states", "a controller needs at least one state");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string f = "states[" + std::to_string(i) + "]";
      const json& s = list[i];
      OnlyKeys(s, f, {"name", "length", "loop", "speed", "behaviours"});
      AnimState state;
      state.name = Name(s, "name", f + ".name");
      // A state with this name could not be told apart from the wildcard in a transition's "from".
      if (state.name == "*") Fail(f + ".name", "\"*\" stands for any state");
      if (c.stateIndex_.count(state.name)) Fail(f + ".name", "duplicate state \"" + state.name + "\"");
      if (s.contains("length")) {
        state.length = Number(s["length"], f + ".length");
        // Zero is refused because normalised time divides by the length. The negated test also
        // catches NaN, which `<= 0` would let through.
        if (!(state.length > 0.f)) Fail(f + ".length", "expected a positive number of seconds");
      }
      if (s.contains("loop")) {
        if (!s["loop"].is_boolean()) Fail(f + ".loop", "expected true or false");
        state.loop = s["loop"].get<bool>();
      }
      if (s.contains("speed")) {
        state.speed = Number(s["speed"], f + ".speed");
        if (state.speed < 0.f) Fail(f + ".speed", "expected a speed of 0 or more");
      }
      state.behaviours = Behaviours(s, f + ".behaviours");
      c.stateIndex_[state.name] = static_cast<int>(c.states_.size());
      c.states_.push_back(std::move(state));
    }
  }

  // Gives -1 only for "*" with allowAny set; otherwise the result is a real index into the states,
  // or the load fails.
  int StateRef(const json& t, const char* key, const std::string& field, bool allowAny) const {
    const std::string name = Name(t, key, field);
    if (allowAny && name == "*") return -1;
    auto it = c.stateIndex_.find(name);
    if (it == c.stateIndex_.end()) Fail(field, "unknown state \"" + name + "\"");
    return it->second;
  }

  // The type of the named parameter decides which keys are allowed and how they are read, so the
  // parameter is resolved first.
  AnimCondition Condition(const json& j, const std::string& f) const {
    OnlyKeys(j, f, {"parameter", "mode", "value"});
    const std::string name = Name(j, "parameter", f + ".parameter");
    auto it = c.parameterIndex_.find(name);
    if (it == c.parameterIndex_.end()) Fail(f + ".parameter", "unknown parameter \"" + name + "\"");
    AnimCondition cond;
    cond.parameter = it->second;
    const AnimParameter& p = c.parameters_[static_cast<std::size_t>(it->second)];
    switch (p.type) {
      case AnimParamType::Trigger:
        if (j.contains("mode") || j.contains("value")) Fail(f, "a trigger condition has no mode or value");
        cond.mode = AnimCondition::Mode::If;
        break;
      case AnimParamType::Bool:
        if (j.contains("mode")) Fail(f + ".mode", "a bool condition has a value only");
        if (j.contains("value") && !j["value"].is_boolean()) Fail(f + ".value", "expected true or false");
        // Without a value the condition waits for true. {"parameter": "Idle"} gives If, and adding
        // "value": false gives IfNot; cond.value stays 0 in both cases.
        cond.mode = (!j.contains("value") || j["value"].get<bool>()) ? AnimCondition::Mode::If
                                                                     : AnimCondition::Mode::IfNot;
        break;
      case AnimParamType::Int: {
        // A mode that is present but not a string becomes "?", so it reaches the error below
        // instead of passing as the default "equals".
        const std::string mode = j.contains("mode") && j["mode"].is_string() ? j["mode"].get<std::string>()
                                 : j.contains("mode")                        ? "?"
                                                                             : "equals";
        if (mode == "equals") {
          cond.mode = AnimCondition::Mode::Equals;
        } else if (mode == "notEquals") {
          cond.mode = AnimCondition::Mode::NotEquals;
        } else if (mode == "greater") {
          cond.mode = AnimCondition::Mode::Greater;
        } else if (mode == "less") {
          cond.mode = AnimCondition::Mode::Less;
        } else {
          Fail(f + ".mode", "expected \"equals\", \"notEquals\", \"greater\" or \"less\"");
        }
        if (!j.contains("value") || !j["value"].is_number_integer()) Fail(f + ".value", "expected an integer");
        cond.value = j["value"].get<int>();
        break;
      }
    }
    return cond;
  }

  void Transitions(const json& root) {
    const json& list = Array(root, "transitions", "transitions", false);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string f = "transitions[" + std::to_string(i) + "]";
      const json& t = list[i];
      OnlyKeys(t, f, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"});
      AnimTransition tr;
      tr.from = StateRef(t, "from", f + ".from", true);
      tr.to = StateRef(t, "to", f + ".to", false);
      const json& conds = Array(t, "conditions", f + ".conditions", false);
      for (std::size_t k = 0; k < conds.size(); ++k)
        tr.conditions.push_back(Condition(conds[k], f + ".conditions[" + std::to_string(k) + "]"));
      if (t.contains("exitTime")) {
        const json& e = t["exitTime"];
        // `true` keeps the default fraction of 1, `false` acts as if the key were absent, and a
        // number replaces the fraction: 0.75 on a 2 second state means 1.5 seconds into it.
        if (e.is_boolean()) {
          tr.hasExitTime = e.get<bool>();
        } else {
          tr.hasExitTime = true;
          tr.exitTime = Number(e, f + ".exitTime");
          if (tr.exitTime < 0.f) Fail(f + ".exitTime", "expected a fraction of 0 or more");
        }
      }
      // An exit time is a fraction of the source state's length, and "*" has no single source. An
      // explicit `false` still passes.
      if (tr.from == -1 && tr.hasExitTime) Fail(f + ".exitTime", "a transition from any state has no exit time");
      if (t.contains("canTransitionToSelf")) {
        if (!t["canTransitionToSelf"].is_boolean()) Fail(f + ".canTransitionToSelf", "expected true or false");
        tr.canTransitionToSelf = t["canTransitionToSelf"].get<bool>();
      }
      // With neither, nothing would hold the transition back and its source state would be left at
      // once.
      if (!tr.hasExitTime && tr.conditions.empty())
        Fail(f, "a transition needs conditions or an exit time");
      c.transitions_.push_back(std::move(tr));
    }
  }

  // The order is binding: Transitions looks names up in the indices that Parameters and States
  // fill, and defaultState needs the states too. Without defaultState the index stays 0, which
  // exists because States refuses an empty list.
  void Root(const json& root) {
    OnlyKeys(root, "", {"parameters", "defaultState", "behaviours", "states", "transitions"});
    Parameters(root);
    States(root);
    c.behaviours_ = Behaviours(root, "behaviours");
    if (root.contains("defaultState")) c.defaultState_ = StateRef(root, "defaultState", "defaultState", false);
    Transitions(root);
  }
};

std::shared_ptr<AnimatorController> AnimatorController::Parse(const json& j, const std::string& fileName) {
  auto c = std::make_shared<AnimatorController>();
  // Set before parsing, since Fail puts it in front of each message.
  c->fileName_ = fileName;
  ControllerParser{*c}.Root(j);
  // Sorts transition indices by state once, so that a running machine need not scan them all. Pass
  // 0 collects those from any state, pass 1 the state's own. If transitions 0 and 2 start from
  // Idle and 1 from "*", Idle gets {1, 0, 2}. Transitions back into the same state are kept in the
  // list; canTransitionToSelf is not applied here.
  c->candidates_.assign(c->states_.size(), {});
  for (std::size_t s = 0; s < c->states_.size(); ++s) {
    for (int pass = 0; pass < 2; ++pass) {
      const int from = pass == 0 ? -1 : static_cast<int>(s);
      for (std::size_t t = 0; t < c->transitions_.size(); ++t)
        if (c->transitions_[t].from == from) c->candidates_[s].push_back(static_cast<int>(t));
    }
  }
  return c;
}

std::shared_ptr<AnimatorController> AssetKind<AnimatorController>::Decode(const AssetSource& src) {
  json doc;
  try {
    // json's exception carries no file name, so it is rethrown as a LoadError that does. Parse
    // below stays outside the try because its own errors already name the file.
    doc = json::parse(src.Text());
  } catch (const json::parse_error& e) {
    throw LoadError(src.fileName + ": " + e.what());
  }
  auto controller = AnimatorController::Parse(doc, src.fileName);
  controller->SetPath(src.path);
  return controller;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
  if (auto controller = Resources::Load<AnimatorController>(path)) return controller;
  // A null result has two causes: a recorded error text means the load failed and is passed on,
  // while an empty one is reported as a missing asset.
  if (!Resources::LastError().empty()) throw LoadError(Resources::LastError());
  throw LoadError(std::string(path) + ".json: no such animator controller");
}

// The map's transparent comparator (std::less<>) allows the search by string_view without building
// a std::string.
int AnimatorController::FindParameter(std::string_view name) const {
  auto it = parameterIndex_.find(name);
  return it == parameterIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindState(std::string_view name) const {
  auto it = stateIndex_.find(name);
  return it == stateIndex_.end() ? -1 : it->second;
}

}  // namespace engine
