#pragma once
// A renderer with the material it had when its owner was built, so that colour themes can be
// undone.
#include <memory>

#include "engine/core/Material.h"
#include "engine/core/Ref.h"

namespace engine::render {
class Renderer;
}

struct MatColorInfo {
  std::shared_ptr<engine::Material> oldMat;  // the material as built
  engine::Ref<engine::render::Renderer> target;      // the renderer, not owned
};
