// The race HUD: cars followed along the course (never jumping to a stretch of road that merely
// passes close by), the player's place among the five, the texts it writes, and the level scenes'
// layout, where no extra view or the rear view may lie over a button.
#include "level/hud/race_hud.h"

#include <gtest/gtest.h>

#include "game_data/level_loader.h"
#include "level/course/course_builder.h"
#include "level/course/course_path.h"
#include "level/hud/race_progress.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "register_all.h"
#include "support/test_assets.h"

namespace qv::test {
namespace {

// Up 200 m, a hairpin, and back down 20 m to the side: the two stretches lie closer to each other
// than a car may stray from the centre line.
CoursePath hairpin() {
    CoursePath p;
    p.build(
        {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {10, 0, 215}, {20, 0, 200}, {20, 0, 100}, {20, 0, 0}},
        2.0f, 12, {}, {});
    return p;
}

TEST(RaceProgress, FollowsACarUpItsOwnStretchPastTheHairpin) {
    const CoursePath path = hairpin();
    RaceProgress progress;
    progress.reset(&path, path.length(), 1);
    float last = -1;
    // Up the first stretch hugging the side nearest the return stretch: nearer to it than to the
    // first stretch's centre line for the last part.
    for (float z = 0; z <= 190; z += 2) {
        const float d = progress.track(0, {z > 100 ? 10.5f : 3.0f, 0, z});
        EXPECT_GE(d, last) << "z " << z;
        EXPECT_NEAR(d, z, 6) << "z " << z;
        last = d;
    }
    // Round the hairpin and down the other side.
    for (float z = 200; z >= 0; z -= 4) {
        const float d = progress.track(0, {20, 0, z});
        EXPECT_GT(d, last) << "coming back, z " << z;
        last = d;
    }
    EXPECT_NEAR(last, path.length(), 4);
    EXPECT_FLOAT_EQ(progress.fraction(last + 50), 1.0f);
    EXPECT_FLOAT_EQ(progress.fraction(-5), 0.0f);
}

TEST(RaceProgress, ACarPutBackFarAwayIsFoundAgain) {
    const CoursePath path = hairpin();
    RaceProgress progress;
    progress.reset(&path, path.length(), 2);
    EXPECT_NEAR(progress.track(1, {0, 0, 40}), 40, 3);
    // Put back at the return stretch (after a fall, a reset): far from where it was.
    const float back = progress.track(1, {20, 0, 60});
    EXPECT_GT(back, path.length() - 80);
    // Each car keeps its own place: car 0's first look is its own.
    EXPECT_NEAR(progress.track(0, {0, 0, 10}), 10, 3);
    EXPECT_FLOAT_EQ(progress.track(5, {0, 0, 10}), 0.0f) << "no such car";
}

TEST(RaceHudText, PlacesSpeedsAndPositions) {
    struct Case {
        float player;
        std::vector<float> others;
        int place;
    };
    const Case cases[] = {
        {100, {50, 60, 70, 80}, 1},
        {100, {150, 60, 70, 80}, 2},
        {10, {150, 60, 70, 80}, 5},
        {100, {100, 100, 20, 30}, 1},  // level with the player: the player keeps the place
        {0, {}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(racePosition(c.player, c.others), c.place) << c.player;
    EXPECT_EQ(formatSpeed(0), "0 km/h");
    EXPECT_EQ(formatSpeed(27.78f), "100 km/h");
    EXPECT_EQ(formatSpeed(-5), "18 km/h") << "reversing reads as a speed";
    EXPECT_EQ(formatPosition(2, 5), "2/5");
}

class LevelHud : public ::testing::TestWithParam<int> {
protected:
    void load(int scene, bool physics) {
        registerAllTypes();
        assets_.gameScene("scene" + std::to_string(scene)).activate();
        engine_ = std::make_unique<Engine>();
        if (physics) installPhysics(*engine_);
        ui_ = engine_->addSystem(std::make_unique<UISystem>(*engine_));
        LevelLoader::scene = scene;
        engine_->store().setInt("car", 1);
        ASSERT_TRUE(engine_->scenes().loadNow("scene" + std::to_string(scene)));
        engine_->frame();
    }
    GameObject* find(const std::string& path) { return engine_->find(path, true); }
    const std::string& text(const std::string& path) {
        return find(path)->getComponent<Text>()->text;
    }

    TestAssets assets_{"race-hud"};
    std::unique_ptr<Engine> engine_;
    UISystem* ui_ = nullptr;
};

// Screen rectangles, top-left origin, 1280 x 720.
bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

TEST_P(LevelHud, NoExtraViewOrRearViewCoversAButtonOrAnotherView) {
    load(GetParam(), false);
    ui_->drawList();  // lays the HUD out
    std::vector<std::pair<std::string, Rect>> buttons;
    for (Button* b : engine_->findObjectsOfType<Button>())
        if (b->gameObject().activeInHierarchy())
            if (auto* rt = b->gameObject().getComponent<RectTransform>())
                buttons.emplace_back(b->gameObject().name(), rt->screenRect());
    ASSERT_GE(buttons.size(), 4u) << "pause, overhead, views and steering";
    std::vector<std::pair<std::string, Rect>> views;
    for (const char* name : {"rearView", "extraCam1", "extraCam2", "extraCam3", "extraCam4",
                             "extraCam5", "extraCam6"}) {
        GameObject* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        const glm::ivec4 px = o->getComponent<Camera>()->pixelRect({1280, 720});
        Rect r;
        r.min = {float(px.x), float(720 - px.y - px.w)};
        r.size = {float(px.z), float(px.w)};
        views.emplace_back(name, r);
    }
    for (const auto& [v, vr] : views) {
        for (const auto& [b, br] : buttons) EXPECT_FALSE(overlaps(vr, br)) << v << " covers " << b;
        for (const auto& [w, wr] : views)
            if (v < w) EXPECT_FALSE(overlaps(vr, wr)) << v << " covers " << w;
    }
}

TEST_P(LevelHud, PositionAndProgressFollowThePlayerAlongTheCourse) {
    load(GetParam(), true);
    auto* course = engine_->findObjectOfType<CourseBuilder>();
    ASSERT_TRUE(course && course->built());
    GameObject* car = find("car1");
    ASSERT_TRUE(car->activeInHierarchy());
    engine_->frame();
    EXPECT_EQ(text("hud/speedText"), "0 km/h");
    // The grid puts the player in front.
    EXPECT_EQ(text("hud/positionText"), "1/5");
    auto* fill = find("hud/progressBar/progressFill")->getComponent<RectTransform>();
    EXPECT_LT(fill->anchorMax.x, 0.05f);
    // Halfway along, with the opponents still on the grid (the cars are held in the countdown).
    const PathSample mid = course->path().at(course->finishDistance() * 0.5f);
    car->transform().setPosition(mid.centre + glm::vec3(0, 1, 0));
    engine_->frame();
    EXPECT_EQ(text("hud/positionText"), "1/5");
    EXPECT_NEAR(fill->anchorMax.x, 0.5f, 0.02f);
    auto* marker = find("hud/progressBar/progressMarkerPlayer")->getComponent<RectTransform>();
    EXPECT_FLOAT_EQ(marker->anchorMin.x, fill->anchorMax.x);
    // Back behind the grid: last of five.
    car->transform().setPosition(course->path().at(0).centre + glm::vec3(0, 1, 0));
    engine_->frame();
    engine_->frame();
    EXPECT_EQ(text("hud/positionText"), "5/5");
    // Slow motion shows the note; normal time hides it.
    engine_->setTimeScale(0.4);
    engine_->frame();
    EXPECT_TRUE(find("hud/slowNote")->activeSelf());
    engine_->setTimeScale(1);
    engine_->frame();
    EXPECT_FALSE(find("hud/slowNote")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(EveryScene, LevelHud, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace qv::test
