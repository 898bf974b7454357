/*
 * Loads a Material from its JSON asset and guards the texture offset and scale accessors, which
 * take a property name but have a single texture to act on.
 */
#include "platform/render/material.h"

#include "platform/core/log.h"
#include "platform/render/asset_json.h"

namespace qv {

namespace {
bool isMainTex(const std::string& property, const char* what) {
    if (property == Material::kMainTex) return true;
    log::errorf("Material::{}: unknown texture property '{}'", what, property);
    return false;
}
}  // namespace

void Material::setTextureOffset(const std::string& property, glm::vec2 offset) {
    if (isMainTex(property, "setTextureOffset")) mainTextureOffset = offset;
}

// An unknown property reads as a zero offset, which a caller can't tell from a real one except by
// the log.
glm::vec2 Material::getTextureOffset(const std::string& property) const {
    return isMainTex(property, "getTextureOffset") ? mainTextureOffset : glm::vec2(0);
}

void Material::setTextureScale(const std::string& property, glm::vec2 scale) {
    if (isMainTex(property, "setTextureScale")) mainTextureScale = scale;
}

std::shared_ptr<Material> loadMaterialAsset(const std::string& name, std::string& error) {
    Json doc;
    if (!readAssetJson("materials", name, doc, error)) return nullptr;
    auto m = std::make_shared<Material>();
    m->name = name;
    const std::string file = "materials/" + name + ".json";
    // The chain stops at the first field that fails, so no later read touches `error`, and the
    // half-filled material is dropped.
    if (!readOptional(doc, "color", m->color, file, error) ||
        !readOptional(doc, "texture", m->mainTexture, file, error) ||
        !readOptional(doc, "offset", m->mainTextureOffset, file, error) ||
        !readOptional(doc, "tiling", m->mainTextureScale, file, error) ||
        !readOptional(doc, "unlit", m->unlit, file, error))
        return nullptr;
    return m;
}

}  // namespace qv
