// The data a course is built from: the course descriptions under assets/courses. A bad file
// names itself and the key at fault.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "level/course/course_builder.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "register_all.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// Fixture for the bad-description test. SetUp parses course1.json straight into memory, outside
// the builder, so a case can spoil a copy of it, and adds the capture sink to the log. TearDown
// takes the sink out again so that it collects nothing from later tests.
class CourseDescription : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::setRoot(QV_SOURCE_ASSETS);
        registerAllTypes();
        log::addSink(capture);
        installPhysics(engine);
        std::ifstream in(std::string(QV_SOURCE_ASSETS) + "/courses/course1.json");
        course1 = Json::parse(in);
    }
    void TearDown() override { log::removeSink(capture); }
    CourseBuilder* builder() {
        GameObject* o = engine.createObject("Builder");
        return o->addComponent<CourseBuilder>();  // no course named: awake builds nothing
    }
    // Joins the Error lines alone: a complaint logged at a lower level would not satisfy the
    // checks below.
    std::string errors() const {
        std::string all;
        for (const LogLine& line : capture->lines())
            if (line.level == LogLevel::Error) all += line.text + "\n";
        return all;
    }
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Engine engine;
    Json course1;
};

// One way to spoil the good description: `spoil` edits the JSON in place, and all fragments in
// `named` must turn up in the logged errors.
struct BadCourseCase {
    const char* what;
    std::function<void(Json&)> spoil;
    std::vector<std::string> named;
};

TEST_F(CourseDescription, BadKeysAndValuesNameTheFileAndTheKey) {
    const BadCourseCase cases[] = {
        {"misspelt key",
         [](Json& d) { d["terrain"]["amplitud"] = 3; },
         {"'terrain.amplitud'", "unknown key"}},
        {"misspelt top-level key",
         [](Json& d) { d["kicker"] = Json::array(); },
         {"'kicker'", "unknown key"}},
        {"number as text", [](Json& d) { d["width"] = "wide"; }, {"'width'", "a number"}},
        {"fraction for a count",
         [](Json& d) { d["props"]["count"] = 2.5; },
         {"'props.count'", "an integer"}},
        {"negative seed", [](Json& d) { d["seed"] = -1; }, {"'seed'", "a whole number"}},
        {"flag as a number", [](Json& d) { d["rails"] = 1; }, {"'rails'", "a boolean"}},
        {"short point",
         [](Json& d) {
             // Becomes the two-number array [1, 2]. The message counts from zero, so index 3 is
             // reported as "item 3".
             d["points"][3] = {1, 2};
         },
         {"'points'", "item 3"}},
        {"kicker without a place",
         [](Json& d) { d["kickers"][1].erase("s"); },
         {"'kickers[1].s'", "missing"}},
        {"misspelt key of a placed object",
         [](Json& d) { d["place"][0]["lateal"] = 2; },
         {"'place[0].lateal'", "unknown key"}},
        {"bad colour of a placed visual",
         [](Json& d) {
             // Not every placed object need have a visual, so the first one that does is spoilt.
             // Its index is not fixed here, which is why the expected text is split around the
             // number: "'place[" and "].visual.color'".
             for (Json& p : d["place"])
                 if (p.contains("visual")) {
                     p["visual"]["color"] = "red";
                     break;
                 }
         },
         {"'place[", "].visual.color'", "a colour"}},
        {"no road", [](Json& d) { d.erase("points"); }, {"'points'", "missing"}},
    };
    for (const BadCourseCase& k : cases) {
        // Without this, errors from the previous case could satisfy the checks of this one.
        capture->clear();
        // A fresh copy for each case keeps the faults from adding up.
        Json d = course1;
        k.spoil(d);
        // A new builder too, so built() speaks for this description and no earlier one.
        CourseBuilder* b = builder();
        EXPECT_FALSE(b->build(d, "spoilt_course.json")) << k.what;
        EXPECT_FALSE(b->built()) << k.what << ": nothing is built from a bad description";
        const std::string logged = errors();
        // The name handed to build serves as a label: the test writes no such file, yet the error
        // must carry it.
        EXPECT_NE(logged.find("course 'spoilt_course.json'"), std::string::npos)
            << k.what << ": " << logged;
        // Fragments are searched for one by one, so the wording between them may change.
        for (const std::string& n : k.named)
            EXPECT_NE(logged.find(n), std::string::npos) << k.what << ": " << logged;
    }
}

}  // namespace
}  // namespace qv
