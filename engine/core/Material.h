#pragma once
// A surface description the renderer reads: main colour, optional texture (a sprite path),
// shader name, and further named numbers and colours. Loaded from JSON (.json):
//   { "color": "#FF8800" or [r, g, b(, a)], "shader": "Unlit", "texture": "Textures/Cube",
//     "floats": { "glossiness": 0.5 }, "colors": { "emission": [0, 0, 0] } }
// Loaded materials are shared by everything that loads the path; copy one to vary it.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class Material : public Asset {
 public:
  Material() = default;
  explicit Material(std::string path) : Asset(std::move(path)) {}

  const glm::vec4& Color() const { return color_; }
  void SetColor(const glm::vec4& color) { color_ = color; }
  const std::string& Shader() const { return shader_; }
  void SetShader(std::string shader) { shader_ = std::move(shader); }
  // Sprite path of the main texture ("" = none).
  const std::string& Texture() const { return texture_; }
  void SetTexture(std::string path) { texture_ = std::move(path); }

  float GetFloat(const std::string& name, float fallback = 0.f) const;
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  glm::vec4 GetColor(const std::string& name, const glm::vec4& fallback = glm::vec4(0.f)) const;
  void SetColor(const std::string& name, const glm::vec4& value) { colors_[name] = value; }
  bool HasProperty(const std::string& name) const { return floats_.count(name) || colors_.count(name); }

  // Same look (colour, shader, texture, named values); the path is not compared.
  bool operator==(const Material& other) const {
    return color_ == other.color_ && shader_ == other.shader_ && texture_ == other.texture_ &&
           floats_ == other.floats_ && colors_ == other.colors_;
  }

 private:
  glm::vec4 color_{1.f};
  std::string shader_ = "Standard";
  std::string texture_;
  std::map<std::string, float> floats_;
  std::map<std::string, glm::vec4> colors_;
};

template <>
struct AssetKind<Material> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<Material> Decode(const AssetSource& src);
};

}  // namespace engine
