#pragma once
// Effect nodes the controller shows copies of. An effect node names the asset its copies are
// built from with an EffectSource; a node without one is copied as an empty marker node.
#include <string>

#include "engine/core/Component.h"

class EffectSource : public engine::Component {
 public:
  const char* TypeName() const override { return "EffectSource"; }
  std::string prefab;  // asset path of the effect, e.g. "Effect/Hit"
};

// A copy of `effect` under the same parent with its local scale, world position and local
// rotation angles, active. Null (logged) when the source asset does not load.
engine::Node* CloneGameObj(engine::Node& effect);
