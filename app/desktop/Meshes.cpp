/*
 * Generates the vertices and triangle indices of the primitive shapes. BuildMesh picks the
 * builder: flat shapes go through AddQuad, while round ones describe their profile as rings that
 * Revolve sweeps about the y axis, with Hemisphere supplying the curved parts. Faces that meet at
 * a hard edge get their own vertices, so each keeps its own normal.
 */
#include "app/desktop/Meshes.h"

#include <algorithm>
#include <cmath>

namespace stepfight::desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

// The corners must run round the outline, as the quad is split along a to c. Indices start at the
// current vertex count, so a quad can be appended to a mesh that already has some.
void AddQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (glm::vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

MeshData Cube() {
  MeshData m;
  const float h = 0.5f;
  // Each face: normal, and two axes spanning it.
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    // The y faces take x as their first axis, since crossing n with a parallel axis would give
    // zero. For n = (0, 1, 0), v becomes (0, 0, -1).
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 v = glm::cross(n, u);
    glm::vec3 c = n * h;
    AddQuad(m, c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
  }
  return m;
}

// A surface of revolution about y: rings from bottom to top, each (radius, y, normal).
struct Ring {
  float radius, y;
  glm::vec2 normal;  // (outward, up)
};

MeshData Revolve(const std::vector<Ring>& rings, int segments) {
  MeshData m;
  for (const Ring& r : rings) {
    // Runs up to s == segments, repeating the ring's first point at its end, so the last strip
    // needs no wrap-around index.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      glm::vec3 dir(std::cos(a), 0.f, std::sin(a));
      m.vertices.push_back({dir * r.radius + glm::vec3(0, r.y, 0),
                            glm::normalize(dir * r.normal.x + glm::vec3(0, r.normal.y, 0))});
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  // Joins neighbouring rings. With 20 segments a row is 21, so ring 1 at step 0 uses a = 21, b =
  // 22, c = 42, d = 43.
  for (std::uint32_t i = 0; i + 1 < rings.size(); ++i) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      std::uint32_t a = i * row + s, b = a + 1, c = a + row, d = c + 1;
      for (std::uint32_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
    }
  }
  return m;
}

std::vector<Ring> Hemisphere(float radius, float centreY, bool top, int steps) {
  std::vector<Ring> out;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);  // 0 at the equator
    float phi = t * kPi * 0.5f;
    float up = std::sin(phi) * (top ? 1.f : -1.f);
    out.push_back({radius * std::cos(phi), centreY + radius * up, {std::cos(phi), up}});
  }
  // Revolve wants rings from bottom to top, so the lower half is turned to run from pole to
  // equator.
  if (!top) std::reverse(out.begin(), out.end());
  return out;
}

MeshData Sphere() {
  std::vector<Ring> rings = Hemisphere(0.5f, 0.f, false, 8);
  std::vector<Ring> upper = Hemisphere(0.5f, 0.f, true, 8);
  // Skips the upper equator ring, which is already the last ring of the lower half.
  rings.insert(rings.end(), upper.begin() + 1, upper.end());
  return Revolve(rings, 24);
}

MeshData Capsule() {
  std::vector<Ring> rings = Hemisphere(0.5f, -0.5f, false, 6);
  std::vector<Ring> upper = Hemisphere(0.5f, 0.5f, true, 6);
  // Both equator rings stay: they lie at y -0.5 and 0.5, and the strip between them is the
  // straight wall.
  rings.insert(rings.end(), upper.begin(), upper.end());
  return Revolve(rings, 20);
}

MeshData Cylinder() {
  MeshData m = Revolve({{0.5f, -1.f, {1, 0}}, {0.5f, 1.f, {1, 0}}}, 20);
  // Caps as fans.
  for (float y : {-1.f, 1.f}) {
    // The caps repeat the rim with vertical normals, because the side's vertices carry horizontal
    // ones.
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    glm::vec3 n(0, y, 0);
    m.vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= 20; ++s) {
      float a = 2.f * kPi * static_cast<float>(s) / 20.f;
      m.vertices.push_back({{0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n});
    }
    for (std::uint32_t s = 0; s < 20; ++s) {
      for (std::uint32_t k : {centre, centre + 1 + s, centre + 2 + s}) m.indices.push_back(k);
    }
  }
  return m;
}

}  // namespace

MeshData BuildMesh(engine::render::MeshKind kind) {
  using engine::render::MeshKind;
  switch (kind) {
    case MeshKind::Cube: return Cube();
    case MeshKind::Sphere: return Sphere();
    case MeshKind::Capsule: return Capsule();
    case MeshKind::Cylinder: return Cylinder();
    case MeshKind::Quad: {
      MeshData m;
      AddQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
      return m;
    }
    case MeshKind::Plane: {
      MeshData m;
      AddQuad(m, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
      return m;
    }
  }
  // Reached only by a value outside the cases above.
  return Cube();
}

}  // namespace stepfight::desktop
