#pragma once
// An image for UI and textures: 8-bit RGBA pixels, rows top to bottom (.png, .jpg).
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class Sprite : public Asset {
 public:
  Sprite() = default;
  Sprite(std::string path, int width, int height, std::vector<std::uint8_t> rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // width * height * 4 bytes.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Colour at (x, y), 0..1 per channel; (0, 0) is the top-left pixel.
  glm::vec4 Pixel(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

template <>
struct AssetKind<Sprite> {
  static std::vector<std::string> Extensions() { return {".png", ".jpg"}; }
  static std::shared_ptr<Sprite> Decode(const AssetSource& src);
};

}  // namespace engine
