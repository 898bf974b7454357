/*
 * Builds a temporary assets folder for each test and an engine that reads from it. A test writes
 * its scenes with scene() and the Json builders at the end, then calls boot(), which makes the
 * engine, hands it the recording services and loads the first scene; after that the test drives
 * frames and looks objects up by name. The services and the log belong to the fixture and outlive
 * each engine, so their records run on over a second boot, as do files in the data folder.
 */
#pragma once
// A headless engine for behaviour tests of the front end and services: recording twins of every
// service, a captured log, and small scenes written into a temporary assets folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/analytics_client.h"
#include "platform/services/android_bridge.h"
#include "platform/services/app_services.h"
#include "platform/services/display_ads.h"
#include "platform/services/notices.h"
#include "platform/services/url_opener.h"
#include "platform/services/video_ad_client.h"
#include "register_all.h"

namespace qv::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name keep test processes that run at the same time out of
        // each other's folders.
        assets = fs::temp_directory_path() / ("qv_game_" + std::to_string(::getpid()) + "_" +
                                              info->test_suite_name() + "_" + info->name());
        fs::remove_all(assets);
        fs::create_directories(assets / "scenes");
        Assets::setRoot(assets.string());
        log::addSink(logs);
    }
    void TearDown() override {
        // The engine goes first, while its log sink and data folder are still there for anything
        // it does on the way down.
        engine.reset();
        log::removeSink(logs);
        // With an error code, remove_all reports a failed cleanup there instead of throwing.
        std::error_code ec;
        fs::remove_all(assets, ec);
    }

    // Writes a scene file; the build list is every scene written so far, in order.
    void scene(const std::string& name, const Json& objects) {
        std::ofstream(assets / "scenes" / (name + ".json")) << Json{{"objects", objects}}.dump();
        // A name written again keeps its first place: menu, game, menu gives the list menu, game.
        if (std::find(build.begin(), build.end(), name) == build.end()) build.push_back(name);
        std::ofstream(assets / "scenes" / "build.json") << Json{{"scenes", build}}.dump();
    }
    void emptyScene(const std::string& name) {
        scene(name, Json::array({{{"id", "root"}, {"name", name + "Root"}}}));
    }

    // A fresh engine (a process start) with every service recorded; starts `first` at once.
    void boot(const std::string& first, double loadDelay = 0) {
        engine.reset();
        auto in = std::make_unique<ScriptedInput>();
        // Taken before the move below; the engine's config then owns the input, so the pointer
        // holds only until the next boot.
        input = in.get();
        EngineConfig cfg;
        cfg.input = std::move(in);
        cfg.dataDir = (assets / "data").string();
        if (makeStore) cfg.store = makeStore();
        fs::create_directories(cfg.dataDir);
        engine = std::make_unique<Engine>(std::move(cfg));
        engine->scenes().setSimulatedLoadTime(loadDelay);
        // Runs before the scene loads, so its components find the preset values from the start.
        if (presetStore) presetStore(engine->store());
        // The services go in before loadNow, so the first scene already runs against them. A test
        // that swaps one of these members must do so before boot.
        engine->provide<AppServices>(app);
        engine->provide<VideoAdClient>(video);
        engine->provide<AnalyticsClient>(analytics);
        engine->provide<DisplayAdClient>(displayAds);
        engine->provide<UrlOpener>(opener);
        engine->provide<AndroidBridge>(bridge);
        engine->provide<Notices>(notices);
        // A failed assert leaves boot only; the test that called it goes on.
        ASSERT_TRUE(engine->scenes().loadNow(first)) << first;
    }

    // The true takes in inactive objects, so a test can find a closed panel and open it.
    GameObject* obj(const std::string& name) const { return engine->find(name, true); }
    template <class T>
    T* comp(const std::string& name) const {
        GameObject* o = obj(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    // A missing object gives false, the same as an inactive one or one under an inactive parent.
    bool active(const std::string& name) const {
        GameObject* o = obj(name);
        return o && o->activeInHierarchy();
    }
    // Runs frames until `seconds` of scaled time have passed since now.
    void runFor(double seconds) { engine->runSeconds(seconds); }
    std::string activeScene() const { return engine->scenes().activeSceneName(); }
    std::vector<std::string> logTexts() const {
        std::vector<std::string> out;
        for (auto& l : logs->lines()) out.push_back(l.text);
        return out;
    }

    fs::path assets;
    std::vector<std::string> build;
    std::unique_ptr<Engine> engine;
    ScriptedInput* input = nullptr;
    std::function<void(KeyValueStore&)> presetStore;
    std::function<std::unique_ptr<KeyValueStore>()> makeStore;  // null: a MemoryStore
    std::shared_ptr<RecordingAppServices> app = std::make_shared<RecordingAppServices>();
    std::shared_ptr<RecordingVideoAdClient> video = std::make_shared<RecordingVideoAdClient>();
    std::shared_ptr<RecordingAnalyticsClient> analytics =
        std::make_shared<RecordingAnalyticsClient>();
    std::shared_ptr<RecordingDisplayAds> displayAds = std::make_shared<RecordingDisplayAds>();
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingAndroidBridge> bridge = std::make_shared<RecordingAndroidBridge>();
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    std::shared_ptr<CaptureSink> logs = std::make_shared<CaptureSink>();
};

// One scene object with one component: {"id","name","active","parent","components":[...]}
inline Json object(const std::string& id, Json components = Json::array(), bool active = true,
                   const std::string& parent = "") {
    // Id and name are the same, so "@Ad1" in a field and obj("Ad1") in a test lead to one object.
    Json o{{"id", id}, {"name", id}, {"active", active}, {"components", std::move(components)}};
    if (!parent.empty()) o["parent"] = parent;
    return o;
}
inline Json component(const std::string& type, Json fields = Json::object()) {
    return Json{{"type", type}, {"fields", std::move(fields)}};
}
inline Json textObject(const std::string& id, const std::string& text = "",
                       const std::string& parent = "") {
    return object(id, Json::array({component("Text", {{"text", text}})}), true, parent);
}

}  // namespace qv::testing
