/*
 * Creates state behaviours by name from a registry built on first use, so registrations during
 * static initialisation already find it.
 */
#include "engine/anim/StateBehaviour.h"

namespace engine {

StateBehaviourRegistry& StateBehaviourRegistry::Instance() {
  static StateBehaviourRegistry registry;
  return registry;
}

std::unique_ptr<StateBehaviour> StateBehaviourRegistry::Make(std::string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

}  // namespace engine
