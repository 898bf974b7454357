#pragma once
// Small mesh-building helpers for course pieces and props, appending to one mesh so a whole
// class of props draws in one call.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/mesh.h"

namespace qv::meshgen {

// An oriented box centred at `centre`.
void addBox(Mesh& m, const glm::vec3& centre, const glm::vec3& size,
            const glm::quat& rotation = glm::quat(1, 0, 0, 0));
// A cone standing on its base circle at `base`.
void addCone(Mesh& m, const glm::vec3& base, float radius, float height, int segments);
// A closed cylinder standing on `base`.
void addCylinder(Mesh& m, const glm::vec3& base, float radius, float height, int segments);
// A rough rock: a squashed octahedron with jittered corners.
void addRock(Mesh& m, const glm::vec3& centre, float size, unsigned seed);

}  // namespace qv::meshgen
