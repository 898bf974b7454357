// Every scene of the build loads: each reference resolves, each button names a handler that
// exists, and each field a component cannot work without is set. A scene edited by hand that
// breaks any of these fails here, with the file, the object and the name.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "register_all.h"

namespace qv {
namespace {

std::vector<std::string> buildScenes() {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    Engine engine;
    return engine.scenes().buildList();
}

class SceneValidator : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneValidator, LoadsWithEverythingSet) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    std::string error;
    auto spec = parseSceneFile(std::string(QV_SOURCE_ASSETS) + "/scenes/" + GetParam() + ".json",
                               GetParam(), error);
    ASSERT_TRUE(spec) << error;
    for (const std::string& problem : missingRequiredFields(*spec)) ADD_FAILURE() << GetParam() << ": " << problem;
}

INSTANTIATE_TEST_SUITE_P(Build, SceneValidator, ::testing::ValuesIn(buildScenes()),
                         [](const auto& info) { return info.param; });

TEST(SceneValidatorSelfCheck, CatchesAMissingRequiredField) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    const TypeInfo* t = Registry::get().find("CourseBuilder");
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->required.empty()) << "the course builder names the fields it needs";
    std::string error;
    auto spec = parseSceneJson(
        nlohmann::json::parse(R"({"objects":[{"id":"b","components":[{"type":"CourseBuilder"}]}]})"),
        "inline", "inline", error);
    ASSERT_TRUE(spec) << error;
    const auto problems = missingRequiredFields(*spec);
    ASSERT_EQ(problems.size(), t->required.size());
    EXPECT_EQ(problems[0], "object 'b': CourseBuilder.course is not set");
}

}  // namespace
}  // namespace qv
