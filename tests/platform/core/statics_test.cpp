// Static slots start afresh with every Engine, as they would in a new process.
#include "platform/core/statics.h"

#include <gtest/gtest.h>

#include "support/recorder.h"

namespace qv::test {
namespace {

// Registers three static members with their start values, changes them while one engine lives, and
// expects the start values back once a second engine exists. The slots must be registered before
// that engine is made.
struct LevelLoader {
    static int scene;
    static Recorder* instance;
    static std::string lastName;
};
int LevelLoader::scene = 0;
Recorder* LevelLoader::instance = nullptr;
std::string LevelLoader::lastName = "none";

TEST(StaticSlots, ANewEngineResetsThemToTheirProcessStartValues) {
    StaticSlots::add(LevelLoader::scene, 0);
    // The cast gives the null the slot's own pointer type.
    StaticSlots::add(LevelLoader::instance, static_cast<Recorder*>(nullptr));
    StaticSlots::add(LevelLoader::lastName, std::string("none"));
    StaticSlots::add(LevelLoader::scene, 0);  // registering again keeps one reset
    {
        // The block ends this engine first, so instance would otherwise be left pointing at a
        // component that went with it.
        auto engine = makeEngine();
        LevelLoader::scene = 7;
        LevelLoader::instance = engine->createObject("R")->addComponent<Recorder>();
        LevelLoader::lastName = "scene3";
    }
    auto engine = makeEngine();
    EXPECT_EQ(LevelLoader::scene, 0);
    EXPECT_EQ(LevelLoader::instance, nullptr);
    EXPECT_EQ(LevelLoader::lastName, "none");
    LevelLoader::scene = 3;
    engine->runFrames(5);
    EXPECT_EQ(LevelLoader::scene, 3) << "frames leave them alone";
}

}  // namespace
}  // namespace qv::test
