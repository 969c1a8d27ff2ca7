#pragma once
// Owns the scene's recycle holder, the object named "Recycle" under which inactive scene
// objects are parked for later reuse.
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "framework/Extends/Singleton.h"

namespace Orvex::Manager {

class RecycleManager : public Extends::Singleton<RecycleManager> {
 public:
  RecycleManager();

  // The holder. Looked up again by name in the current scene once the one found before has
  // been destroyed (a scene reload); created at the scene's top level when the scene has none.
  engine::Node* Root();

  // Deactivates `trans` and parks it under the holder, keeping its place in the world.
  void Add(engine::Node* trans);

 private:
  engine::Ref<engine::Node> _root;
};

}  // namespace Orvex::Manager
