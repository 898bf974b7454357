#pragma once
// A material: base colour and an optional main texture with offset and tiling. The game scrolls
// a renderer's texture by setTextureOffset("_MainTex", offset), so that property name is kept.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/core/assets.h"
#include "platform/render/texture.h"

namespace qv {

class Material {
public:
    static constexpr const char* kMainTex = "_MainTex";

    std::string name;
    glm::vec4 color{1.0f};
    Asset<Texture> mainTexture;
    glm::vec2 mainTextureOffset{0.0f};
    glm::vec2 mainTextureScale{1.0f};
    bool unlit = false;  // ignores the sun (signs, emissive bits)

    // Only "_MainTex" exists; another property name is logged and ignored.
    void setTextureOffset(const std::string& property, glm::vec2 offset);
    glm::vec2 getTextureOffset(const std::string& property) const;
    void setTextureScale(const std::string& property, glm::vec2 scale);
};

// The asset loader for Asset<Material>: assets/materials/<name>.json with "color", "texture"
// (a texture asset name), "offset", "tiling" and "unlit".
std::shared_ptr<Material> loadMaterialAsset(const std::string& name, std::string& error);

}  // namespace qv
