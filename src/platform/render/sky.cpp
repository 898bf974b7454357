/*
 * Keeps the process-wide sky and fog setting, works out sky colours on the CPU and loads sky
 * materials from JSON. The loader refuses unusable fog and sun values and stores a unit sun
 * direction, while skyColorAt normalises again because a sky built in code, such as the default
 * one, need not hold a unit vector.
 */
#include "platform/render/sky.h"

#include <algorithm>
#include <cmath>

#include "platform/core/statics.h"
#include "platform/render/asset_json.h"

namespace qv {

Asset<SkyMaterial> RenderSettings::skybox_;
bool RenderSettings::fog_ = true;

const Asset<SkyMaterial>& RenderSettings::skybox() {
    return skybox_;
}
void RenderSettings::setSkybox(Asset<SkyMaterial> sky) {
    skybox_ = std::move(sky);
}

const SkyMaterial& RenderSettings::activeSky() {
    // Built on the first call and kept until the process ends, so callers get a valid sky even
    // when none is set.
    static const SkyMaterial fallback;
    return skybox_ ? *skybox_ : fallback;
}

void RenderSettings::registerSlots() {
    StaticSlots::add(skybox_, Asset<SkyMaterial>());
    StaticSlots::add(fog_, true);
}

// `dir` must not be zero. The square root lifts the zenith colour quickly (at dir.y = 0.25 the
// blend is already half), and the ground colour is complete at dir.y = -1/6.
glm::vec3 skyColorAt(const SkyMaterial& sky, glm::vec3 dir) {
    dir = glm::normalize(dir);
    glm::vec3 c;
    if (dir.y >= 0)
        c = glm::mix(glm::vec3(sky.horizonColor), glm::vec3(sky.zenithColor), std::sqrt(dir.y));
    else
        c = glm::mix(glm::vec3(sky.horizonColor), glm::vec3(sky.groundColor),
                     std::min(1.0f, -dir.y * 6.0f));
    const float sunCos = std::cos(glm::radians(sky.sunSize));
    // Negated because sunDirection is the way the light travels, while `dir` looks towards the
    // sun.
    const float s = glm::dot(dir, -glm::normalize(sky.sunDirection));
    if (s > sunCos) return glm::vec3(sky.sunColor);
    // The glow covers 0.02 in cosine outside the disc: for a 3 degree sun, out to about 11.9
    // degrees.
    const float t = std::clamp((s - (sunCos - 0.02f)) / 0.02f, 0.0f, 1.0f);
    return c + glm::vec3(sky.sunColor) * 0.25f * (t * t * (3 - 2 * t));
}

std::shared_ptr<SkyMaterial> loadSkyAsset(const std::string& name, std::string& error) {
    Json doc;
    if (!readAssetJson("skies", name, doc, error)) return nullptr;
    auto s = std::make_shared<SkyMaterial>();
    s->name = name;
    const std::string f = "skies/" + name + ".json";
    if (!readOptional(doc, "zenithColor", s->zenithColor, f, error) ||
        !readOptional(doc, "horizonColor", s->horizonColor, f, error) ||
        !readOptional(doc, "groundColor", s->groundColor, f, error) ||
        !readOptional(doc, "sunColor", s->sunColor, f, error) ||
        !readOptional(doc, "sunSize", s->sunSize, f, error) ||
        !readOptional(doc, "sunDirection", s->sunDirection, f, error) ||
        !readOptional(doc, "sunIntensity", s->sunIntensity, f, error) ||
        !readOptional(doc, "cloudCover", s->cloudCover, f, error) ||
        !readOptional(doc, "cloudColor", s->cloudColor, f, error) ||
        !readOptional(doc, "fogColor", s->fogColor, f, error) ||
        !readOptional(doc, "fogDensity", s->fogDensity, f, error) ||
        !readOptional(doc, "ambient", s->ambient, f, error))
        return nullptr;
    // Fog thins the picture with distance; a negative density would brighten it without bound.
    if (!(s->fogDensity >= 0.0f) || !std::isfinite(s->fogDensity)) {
        // The negated comparison also catches NaN, which a plain `< 0` test would let through.
        error = f + ": fogDensity must be 0 (no fog) or more";
        return nullptr;
    }
    // Scaled by its largest component first: squaring [1e20, 0, 0] overflows a float, and its
    // length of infinity normalised it to zero (a sun from nowhere, NaN in every sky pixel).
    const glm::vec3 d = s->sunDirection;
    const float largest = std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
    if (!std::isfinite(largest)) {
        error = f + ": sunDirection must be finite";
        return nullptr;
    }
    if (largest < 1e-4f) {
        error = f + ": sunDirection must not be zero";
        return nullptr;
    }
    // The largest component is now 1 in size, so the length lies between 1 and 1.74 and cannot
    // overflow.
    s->sunDirection = glm::normalize(d / largest);
    return s;
}

}  // namespace qv
