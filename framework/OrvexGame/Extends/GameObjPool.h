#pragma once
// A named holder of pooled scene objects: held objects hang inactive under the pool's own
// node until Pop hands one out. Objects keep their place in the world through both moves.
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace OrvexGame::Extends {

class GameObjPool {
 public:
  // Creates the pool's node, named `name`, under `poolRoot`.
  GameObjPool(engine::Node& poolRoot, const std::string& name);

  engine::Node* Root() const { return _root.Get(); }
  // No live object is held.
  bool IsEmpty() const;
  // Deactivates `obj` and holds it under the pool's node.
  void Push(engine::Node& obj);
  // The first held object, activated, moved to the scene's top level and taken out of the
  // pool; none when the pool is empty.
  engine::Node* Pop();

 private:
  // Forgets held objects that were destroyed meanwhile.
  void Prune();

  engine::Ref<engine::Node> _root;
  std::vector<engine::Ref<engine::Node>> _objs;
};

}  // namespace OrvexGame::Extends
