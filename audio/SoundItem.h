#pragma once
// Gives the button on its node a click sound, played through SoundMgr at volume 1.
#include <string>

#include "engine/core/Component.h"

class SoundItem : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "SoundItem"; }
  const char* TypeName() const override { return ClassName(); }

  // Wires the button's click when soundName is set and the node has a button.
  void Start() override;

  std::string soundName;
};
