// Every kind of data asset, loaded as the game loads it by name. The first byte chooses the
// kind of the rest: 't' texture, 'g' picture (PNG), 'm' material, 'k' sky, 'a' sound, 'x'
// texture set, 'v' car model; any other byte a texture. Loaded assets must be usable: sounds
// finite and within full scale, textures with a whole mip chain down to 1 x 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_workspace.h"
#include "level/course/car_model.h"
#include "platform/audio/synth.h"
#include "platform/render/material.h"
#include "platform/render/sky.h"
#include "platform/render/texture.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "asset fault: %s\n", what);
    std::abort();
}

void checkTexture(const qv::Texture& t) {
    int w = t.width(), h = t.height();
    for (const qv::TextureImage& m : t.mips) {
        if (m.width != w || m.height != h || m.rgba.size() != std::size_t(w) * h * 4)
            fail("texture mip of the wrong size");
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (t.mips.empty() || t.mips.back().width != 1 || t.mips.back().height != 1)
        fail("texture mip chain does not end at 1 x 1");
}

void checkClip(const qv::AudioClip& c) {
    if (c.sampleRate <= 0) fail("sound without a sample rate");
    for (float s : c.samples)
        if (!std::isfinite(s) || std::abs(s) > 1.0f) fail("sound sample outside full scale");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto& ws = qv::fuzz::Workspace::get();
    const std::string_view text = qv::fuzz::body(data, size);
    std::string error;
    switch (data[0]) {
        case 'm':
            ws.write("materials/fuzz.json", text);
            qv::loadMaterialAsset("fuzz", error);
            break;
        case 'k':
            ws.write("skies/fuzz.json", text);
            qv::loadSkyAsset("fuzz", error);
            break;
        case 'a':
            ws.write("sounds/fuzz.json", text);
            if (auto clip = qv::loadSoundAsset("fuzz", error)) checkClip(*clip);
            break;
        case 'x':
            ws.write("texturesets/fuzz.json", text);
            qv::loadTextureSetAsset("fuzz", error);
            break;
        case 'g':
            ws.write("textures/fuzz.png", text);
            if (auto t = qv::loadTextureAsset("textures/fuzz.png", error)) checkTexture(*t);
            break;
        case 'v': {
            const auto doc = qv::Json::parse(text, nullptr, false, true);
            qv::CarModel model;
            if (!doc.is_discarded()) qv::buildCarModel(doc, 0.35f, model, error);
            break;
        }
        default:
            ws.write("textures/fuzz.json", text);
            if (auto t = qv::loadTextureAsset("fuzz", error)) checkTexture(*t);
            break;
    }
    return 0;
}
