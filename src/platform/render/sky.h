#pragma once
// Sky materials and the global sky setting. A sky material is data: a gradient from zenith to
// horizon, the ground colour below the horizon, a sun disc, clouds and the distance fog. Setting
// the global sky changes sky, fog and ambient light together, because all three read from it.
// The setting is a per-process slot, reset for every new Engine, and works headless.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/core/assets.h"

namespace qv {

struct SkyMaterial {
    std::string name;
    glm::vec4 zenithColor{0.25f, 0.45f, 0.85f, 1};
    glm::vec4 horizonColor{0.70f, 0.82f, 0.95f, 1};
    glm::vec4 groundColor{0.35f, 0.33f, 0.30f, 1};
    glm::vec4 sunColor{1.0f, 0.95f, 0.80f, 1};
    float sunSize = 3.0f;                         // angular radius in degrees
    glm::vec3 sunDirection{-0.4f, -0.75f, 0.5f};  // the way the light travels
    float sunIntensity = 1.0f;
    float cloudCover = 0.3f;  // 0 clear .. 1 overcast
    glm::vec4 cloudColor{1, 1, 1, 1};
    glm::vec4 fogColor{0.70f, 0.80f, 0.90f, 1};
    float fogDensity = 0.004f;  // exponential fog per metre; 0 turns fog off
    float ambient = 0.45f;      // how much the sky lights shaded sides
};

class RenderSettings {
public:
    // The global sky material; empty means the built-in default sky.
    static const Asset<SkyMaterial>& skybox();
    static void setSkybox(Asset<SkyMaterial> sky);
    // The sky in effect (the global one, or the default).
    static const SkyMaterial& activeSky();
    static bool fog() { return fog_; }
    static void setFog(bool on) { fog_ = on; }

    // Registers the per-process slots; called once by registerRenderTypes(Registry&).
    static void registerSlots();

private:
    static Asset<SkyMaterial> skybox_;
    static bool fog_;
};

// The sky's colour seen along a world direction, without clouds: the CPU twin of the sky
// shader, for tests and for anything that wants the colour of the sky (fog, placeholders).
glm::vec3 skyColorAt(const SkyMaterial& sky, glm::vec3 dir);

// The asset loader for Asset<SkyMaterial>: assets/skies/<name>.json.
std::shared_ptr<SkyMaterial> loadSkyAsset(const std::string& name, std::string& error);

}  // namespace qv
