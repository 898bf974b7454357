#pragma once
// A private assets folder per test: its own scenes/ (fixture scenes and a build list) with the
// game's other data folders (prefabs, skies, textures, materials) linked from the source tree.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/assets.h"

namespace qv::test {

class TestAssets {
public:
    explicit TestAssets(const std::string& name) {
        namespace fs = std::filesystem;
        root_ = fs::path(QV_BUILD_DIR) / "test-assets" / (name + "-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "scenes");
        for (const auto& entry : fs::directory_iterator(QV_SOURCE_ASSETS)) {
            if (!entry.is_directory() || entry.path().filename() == "scenes") continue;
            fs::create_directory_symlink(entry.path(), root_ / entry.path().filename());
        }
    }
    ~TestAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        Assets::clearCache();
    }

    // Copies a fixture scene (tests/fixtures/<file>) in under `scene`.
    TestAssets& fixture(const std::string& scene, const std::string& file) {
        std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + file);
        std::stringstream ss;
        ss << in.rdbuf();
        return text(scene, ss.str());
    }
    // Copies a scene of the game itself (assets/scenes/<scene>.json).
    TestAssets& gameScene(const std::string& scene) {
        std::ifstream in(std::string(QV_SOURCE_ASSETS) + "/scenes/" + scene + ".json");
        std::stringstream ss;
        ss << in.rdbuf();
        return text(scene, ss.str());
    }
    TestAssets& text(const std::string& scene, const std::string& json) {
        std::ofstream(root_ / "scenes" / (scene + ".json")) << json;
        build_.push_back(scene);
        return *this;
    }
    // Writes build.json in the order the scenes were added and makes this the assets root.
    void activate() {
        std::ofstream(root_ / "scenes" / "build.json") << nlohmann::json{{"scenes", build_}}.dump();
        Assets::clearCache();
        Assets::setRoot(root_.string());
    }
    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
    std::vector<std::string> build_;
};

}  // namespace qv::test
