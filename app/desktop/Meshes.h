#pragma once
// Vertex data of the primitive meshes the scene renderer draws (see engine/render/MeshRenderer.h
// for their sizes): positions and normals, indexed triangles.
#include <cstdint>
#include <vector>
#include <glm/glm.hpp>
#include "engine/render/MeshRenderer.h"

namespace stepfight::desktop {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

MeshData BuildMesh(engine::render::MeshKind kind);

}  // namespace stepfight::desktop
