#pragma once
// The sun: one directional light, shining along its object's forward axis. With no light in the
// scene the active sky's sun direction is used.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qv {

class Light : public Behaviour {
public:
    glm::vec4 color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    static void describe(ClassInfo<Light>& c) {
        c.field("color", &Light::color).field("intensity", &Light::intensity);
    }
};

}  // namespace qv
