/*
 * Turns encoded image bytes into a Sprite and answers colour lookups on it. Decode unpacks with
 * stb_image, copies the pixels into a vector and frees the library's buffer; failures leave as
 * LoadError.
 */
#include "engine/core/Sprite.h"

#include <stb_image.h>

#include <limits>

namespace engine {

Sprite::Sprite(std::string path, int width, int height, std::vector<std::uint8_t> rgba)
    : Asset(std::move(path)), width_(width), height_(height), pixels_(std::move(rgba)) {}

glm::vec4 Sprite::Pixel(int x, int y) const {
  // Outside the image the answer is transparent black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.f);
  // Four bytes per pixel, row by row: in an image 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4
  // = 92.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  return glm::vec4(pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]) / 255.f;
}

std::shared_ptr<Sprite> AssetKind<Sprite>::Decode(const AssetSource& src) {
  if (src.bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw LoadError(src.fileName + ": image too large");
  int w = 0, h = 0, channels = 0;
  // The last argument forces four channels, whatever number the file itself has.
  stbi_uc* data = stbi_load_from_memory(src.bytes.data(), static_cast<int>(src.bytes.size()), &w, &h, &channels, 4);
  if (!data) throw LoadError(src.fileName + ": not a readable image (" + stbi_failure_reason() + ")");
  std::vector<std::uint8_t> rgba(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return std::make_shared<Sprite>(src.path, w, h, std::move(rgba));
}

}  // namespace engine
