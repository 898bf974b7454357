#include "platform/render/sky.h"

#include "platform/core/statics.h"
#include "platform/render/asset_json.h"

namespace qv {

Asset<SkyMaterial> RenderSettings::skybox_;
bool RenderSettings::fog_ = true;

const Asset<SkyMaterial>& RenderSettings::skybox() { return skybox_; }
void RenderSettings::setSkybox(Asset<SkyMaterial> sky) { skybox_ = std::move(sky); }

const SkyMaterial& RenderSettings::activeSky() {
    static const SkyMaterial fallback;
    return skybox_ ? *skybox_ : fallback;
}

void RenderSettings::registerSlots() {
    StaticSlots::add(skybox_, Asset<SkyMaterial>());
    StaticSlots::add(fog_, true);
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
    if (glm::length(s->sunDirection) < 1e-4f) {
        error = f + ": sunDirection must not be zero";
        return nullptr;
    }
    s->sunDirection = glm::normalize(s->sunDirection);
    return s;
}

}  // namespace qv
