#pragma once
// Prefabs and scene files: node trees authored as JSON, built into the scene on demand.
//
// A node:
//   { "name": "Top", "active": true, "tag": "Player",
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or s,
//     "rect": { RectTransform fields },            // UI layout, added as the first component
//     "components": [ { "type": "Label", "text": "0", "target": {"ref": "Top/Score", "component": "Label"} } ],
//     "children": [ node, ... ] }
// A node may instead nest another prefab: { "prefab": "Player/Skin/Skin1", "name": ..., "active": ...,
//   "position": ..., "rotation": ..., "scale": ..., "tag": ..., "rect": ..., "components": [...],
//   "children": [...] } — the nested tree with those overrides and additions.
// Every component takes "enabled": false (Awake still runs, OnEnable waits until it is enabled).
// References name a node by '/'-separated path from the file's root node ("" = the root);
// in a scene file the path starts with a root's name. They are resolved once the tree is built.
// A scene file is { "nodes": [ node, ... ] }.
// Unknown keys, component types and fields, bad values and nested-prefab cycles are load errors
// naming the file, the node and the field.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Node.h"

namespace engine {

namespace detail {
struct BuildPlan;
}

class Prefab : public Asset {
 public:
  Prefab(std::string path, std::string fileName, nlohmann::json root);

  const std::string& FileName() const { return fileName_; }
  const nlohmann::json& Json() const { return root_; }
  // A fresh detached tree (no lifecycle hooks run). Throws LoadError.
  std::unique_ptr<Node> Build() const;

 private:
  // What building takes, read from the document on the first build (builds run on the main thread).
  const detail::BuildPlan& Plan() const;
  std::string fileName_;
  nlohmann::json root_;
  mutable std::shared_ptr<const detail::BuildPlan> plan_;
};

template <>
struct AssetKind<Prefab> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  // Parses and test-builds the tree, so that a bad prefab fails at load, not at first use.
  static std::shared_ptr<Prefab> Decode(const AssetSource& src);
};

class SceneAsset : public Asset {
 public:
  SceneAsset(std::string path, std::string fileName, nlohmann::json nodes);

  const std::string& FileName() const { return fileName_; }
  // Fresh detached root nodes, in file order. Throws LoadError.
  std::vector<std::unique_ptr<Node>> Build() const;

 private:
  const detail::BuildPlan& Plan() const;
  std::string fileName_;
  nlohmann::json nodes_;
  mutable std::shared_ptr<const detail::BuildPlan> plan_;
};

template <>
struct AssetKind<SceneAsset> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<SceneAsset> Decode(const AssetSource& src);
};

// Builds `prefab` under `parent` (nullptr: a root of the current scene), keeping the prefab's
// local transform, and runs Awake and OnEnable of its active part before returning.
// Returns null (logged) when the tree cannot be built or there is no scene.
Node* Instantiate(const Prefab& prefab, Node* parent = nullptr);
Node* Instantiate(const std::shared_ptr<Prefab>& prefab, Node* parent = nullptr);
// The same, placed at a world position and rotation.
Node* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                  Node* parent = nullptr);
Node* Instantiate(const std::shared_ptr<Prefab>& prefab, const glm::vec3& position, const glm::quat& rotation,
                  Node* parent = nullptr);

}  // namespace engine
