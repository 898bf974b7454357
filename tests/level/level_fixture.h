#pragma once
// A headless engine with the fixture level scene (tests/fixtures/level/fixture_level.json)
// under whatever scene name a case needs, two stub scenes for the panel buttons to open, a
// recording analytics client and a captured log.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "game_data/game_analytics.h"
#include "game_data/level_loader.h"
#include "level/chase_camera.h"
#include "level/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/analytics_client.h"
#include "platform/services/video_ad_client.h"
#include "register_all.h"
#include "support/test_assets.h"

namespace qv::test {

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        log::addSink(log_);
    }
    void TearDown() override {
        engine_.reset();
        log::removeSink(log_);
    }

    // Builds the fixture as `sceneName`, with the level number and saved car given, and runs the
    // first frame (the controller's start). `withWrapper` false drops the analytics wrapper.
    void startLevel(int level, int car = 1, const std::string& sceneName = "scene1",
                    bool withWrapper = true) {
        if (scenesAdded_.empty())
            assets_.text("levelselection", R"({"objects":[{"id":"s","name":"LevelSelection"}]})")
                .text("mainmenu", R"({"objects":[{"id":"m","name":"MainMenu"}]})");
        if (scenesAdded_.insert(sceneName).second) {
            assets_.fixture(sceneName, "level/fixture_level.json").activate();
        }
        engine_.reset();
        analytics_ = std::make_shared<RecordingAnalyticsClient>();
        ads_ = std::make_shared<RecordingVideoAdClient>();
        engine_ = std::make_unique<Engine>();
        if (withPhysics_) installPhysics(*engine_);
        engine_->provide<AnalyticsClient>(analytics_);
        engine_->provide<VideoAdClient>(ads_);
        LevelLoader::scene = level;
        if (car != 0) engine_->store().setInt("car", car);
        ASSERT_TRUE(engine_->scenes().loadNow(sceneName));
        if (!withWrapper) engine_->destroyImmediate(engine_->find("GameAnalytics"));
        engine_->frame();
        ASSERT_NE(gm(), nullptr);
        levelStart_ = engine_->time();  // the countdown's waits count from this frame
    }

    Engine& engine() { return *engine_; }
    GameManager* gm() const { return engine_->findObjectOfType<GameManager>(); }
    GameObject* obj(const std::string& name) const { return engine_->find(name, true); }
    bool active(const std::string& name) const {
        GameObject* o = obj(name);
        return o && o->activeSelf();
    }
    Rigidbody* body(const std::string& name) const { return obj(name)->getComponent<Rigidbody>(); }
    ChaseCamera* chase() const { return obj("CameraRig")->getComponent<ChaseCamera>(); }
    // Scaled seconds since the level started.
    double levelTime() const { return engine_->time() - levelStart_; }

    // A collider of `name` entering the controller's volume, as a physics step reports it.
    void enter(const std::string& name, int colliderIndex = 0) {
        auto colliders = obj(name)->getComponents<Collider>();
        gm()->onTriggerEnter(*colliders.at(static_cast<std::size_t>(colliderIndex)));
    }
    void runUntil(double levelSeconds) {
        while (levelTime() + 1e-9 < levelSeconds) engine_->frame();
    }

    TestAssets assets_{"level"};
    std::shared_ptr<CaptureSink> log_ = std::make_shared<CaptureSink>();
    std::shared_ptr<RecordingAnalyticsClient> analytics_ =
        std::make_shared<RecordingAnalyticsClient>();
    std::shared_ptr<RecordingVideoAdClient> ads_ = std::make_shared<RecordingVideoAdClient>();
    std::unique_ptr<Engine> engine_;
    double levelStart_ = 0;
    std::set<std::string> scenesAdded_;
    bool withPhysics_ = false;  // Bullet steps the fixture (it has no floor: released cars fall)
};

}  // namespace qv::test
