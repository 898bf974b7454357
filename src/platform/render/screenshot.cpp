#include "platform/render/screenshot.h"

#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"

namespace fs = std::filesystem;

namespace qv {

namespace {
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

FrameImage flatPicture(glm::vec4 color) {
    FrameImage img;
    img.width = 160;
    img.height = 90;
    img.rgba.resize(std::size_t(img.width) * img.height * 4);
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = std::uint8_t(glm::clamp(i % 4 == 3 ? 1.0f : color[i % 4], 0.0f, 1.0f) * 255);
    return img;
}
}  // namespace

std::string screenshotDirectory(const Engine& engine) {
    const std::string base = engine.dataDir().empty() ? "." : engine.dataDir();
    return base + "/screenshots";
}

bool captureScreenshot(Engine& engine, const std::string& name, std::string& error) {
    if (!safeName(name)) {
        error = "screenshot name '" + name + "' must be a relative path inside the folder";
        return false;
    }
    FrameImage img;
    Renderer* r = engine.system<Renderer>();
    if (!r || !r->drawsPixels()) {
        img = flatPicture(RenderSettings::activeSky().horizonColor);
        log::infof("screenshot '{}': no renderer draws in this run; wrote a flat placeholder",
                   name);
    } else if (!r->readFrame(img)) {
        error = "no frame has been drawn yet";
        return false;
    }
    const fs::path path = fs::path(screenshotDirectory(engine)) / name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!stbi_write_png(path.string().c_str(), img.width, img.height, 4, img.rgba.data(),
                        img.width * 4)) {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

bool captureScreenshot(Engine& engine, const std::string& name) {
    std::string error;
    if (captureScreenshot(engine, name, error)) return true;
    log::errorf("screenshot: {}", error);
    return false;
}

bool screenshotExists(const Engine& engine, const std::string& name) {
    if (!safeName(name)) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(screenshotDirectory(engine)) / name, ec);
}

}  // namespace qv
