#pragma once
// Scene loading by name: the request is taken now and carried out at the end of the frame,
// when the scene is rebuilt from "Scenes/<name>" and nodes marked to survive loads are kept.
#include <optional>
#include <string>

namespace engine {

class Scene;

class SceneManager {
 public:
  static void Load(const std::string& name);
  static const std::string& ActiveSceneName();
  static bool LoadPending();
  // Frame loop use: carries out a pending load on `scene`. True when it replaced the scene; false
  // when none was pending or it failed (logged by LoadNow, the scene left as it was).
  static bool ApplyPending(Scene& scene);
  // Rebuilds `scene` from "Scenes/<name>" now; false (logged) when the scene asset is missing or bad.
  [[nodiscard]] static bool LoadNow(Scene& scene, const std::string& name);
};

}  // namespace engine
