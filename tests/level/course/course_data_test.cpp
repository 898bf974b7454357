// The data a course is built from: the theme files under assets/themes (terrain layers, prop
// shapes and colours) and the course descriptions under assets/courses. A bad file names
// itself and the key at fault; a course whose theme is bad is still built, without props.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "game_data/level_catalogue.h"
#include "level/course/course_builder.h"
#include "level/course/course_theme.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "register_all.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// Root of the test's own assets, kept apart from the shipped ones under QV_SOURCE_ASSETS. A test
// picks one of the two through Assets::setRoot before it loads anything.
const std::string kFixtureAssets = std::string(QV_TEST_FIXTURES) + "/assets";

// One theme expected to fail. The theme field is an asset name with no folder or extension: the
// loader turns "bad_key" into themes/bad_key.json, and that path is what the message has to show.
struct BadThemeCase {
    const char* theme;
    std::vector<std::string> named;  // each must appear in the message
};

// Reaches the loader's error paths by name: unknown keys, wrong types, missing keys, values out of
// range, text that is no JSON, and a file that is not there. The last row is different: the name
// tries to climb out of themes with "..", and the message has to refuse the name itself instead of
// reporting on a file.
TEST(CourseTheme, BadThemeFilesNameTheFileAndTheKey) {
    Assets::setRoot(kFixtureAssets);
    const BadThemeCase cases[] = {
        {"bad_key", {"themes/bad_key.json", "'batches[0].colour'", "unknown key"}},
        {"bad_type", {"themes/bad_type.json", "'props[0].parts[0].radius'", "a number", "\"big\""}},
        {"bad_colour", {"themes/bad_colour.json", "'batches[0].color'", "a colour"}},
        {"bad_layers", {"themes/bad_layers.json", "'terrainLayers'", "an array"}},
        {"bad_shape", {"themes/bad_shape.json", "'props[0].parts[0].shape'", "'cube'"}},
        // A key of another shape: cylinders have segments, rocks do not.
        {"bad_shape_key",
         {"themes/bad_shape_key.json", "'props[0].parts[0].segments'", "unknown key"}},
        {"bad_batch", {"themes/bad_batch.json", "'props[0].parts[1].batch'", "'Leaves'"}},
        {"bad_missing", {"themes/bad_missing.json", "'props[0].parts[0].height'", "missing"}},
        {"bad_shares", {"themes/bad_shares.json", "'props'", "add up to 0.9"}},
        {"bad_segments",
         {"themes/bad_segments.json", "'props[0].parts[0].segments'", "at most 64"}},
        {"bad_json", {"themes/bad_json.json", "parse error"}},
        {"no_such_theme", {"themes/no_such_theme.json", "not found"}},
        {"../courses/course1", {"bad asset name '../courses/course1'"}},
    };
    for (const BadThemeCase& k : cases) {
        // A fresh string for each case, so text left by an earlier failure cannot satisfy the
        // searches below.
        std::string error;
        EXPECT_EQ(loadCourseThemeAsset(k.theme, error), nullptr) << k.theme;
        // The fragments are searched for one by one, so the wording between them and their order
        // may change without breaking the test, while the file, the key and the reason must stay.
        for (const std::string& n : k.named)
            EXPECT_NE(error.find(n), std::string::npos) << k.theme << ": " << error;
        // The message has to fit one log line, so the JSON parser's own text may not bring in a
        // line break either.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// Checks how a number from 0 up to 1 chooses a prop kind, and what the loader fills in for keys
// the file leaves out. The kinds here end at running totals of 0.5, 0.75 and 1, so 0.4999 gives
// kind 0 while exactly 0.5 already gives kind 1.
TEST(CourseTheme, KindsTakeTheirSharesInFileOrder) {
    Assets::setRoot(kFixtureAssets);
    std::string error;
    auto theme = loadCourseThemeAsset("three_kinds", error);
    ASSERT_NE(theme, nullptr) << error;
    ASSERT_EQ(theme->props.size(), 3u);
    // A pick falls on a kind while it is below the running total of the shares.
    const std::pair<float, std::size_t> picks[] = {{0.0f, 0},    {0.4999f, 0}, {0.5f, 1},
                                                   {0.7499f, 1}, {0.75f, 2},   {0.9999f, 2}};
    // Addresses are compared, so kindAt has to return the element inside theme->props; a kind with
    // equal contents would not pass.
    for (auto [pick, kind] : picks)
        EXPECT_EQ(&theme->kindAt(pick), &theme->props[kind]) << "pick " << pick;
    // Batches in file order with their defaults: the prop material, white.
    ASSERT_EQ(theme->batches.size(), 3u);
    EXPECT_EQ(theme->batches[0].material, "course_building");
    EXPECT_EQ(theme->batches[1].material, "course_prop");
    EXPECT_EQ(theme->batches[0].color, glm::vec4(1));
    // A colour of 128 per channel becomes 128 / 255, about 0.502, with alpha 1. The comparison is
    // exact, so the loader has to do this same division, with no gamma step or rounding.
    EXPECT_EQ(theme->batches[2].color, glm::vec4(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
    const PropPart& box = theme->props[0].parts[0];
    EXPECT_TRUE(box.onGround);
    EXPECT_TRUE(box.scaled);
    // The spin is optional, and leaving it out is not the same as giving 0: code that reads it
    // must test has_value() first.
    EXPECT_FALSE(box.spin.has_value()) << "no spin given: no random turn drawn";
    // A part stores its batch as an index into theme->batches, though the file refers to it by
    // name. Reordering the batches after loading would therefore move parts to other materials.
    EXPECT_EQ(theme->props[2].parts[0].batch, 2u);
    EXPECT_EQ(theme->props[2].parts[0].at, glm::vec3(0, 0.5f, 0));
}

// Every theme the builder can pick (from a course file or a level's texture set) has a file
// that loads, whose batches name materials that exist.
TEST(CourseTheme, EveryThemeACourseCanUseLoads) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    // A set, because several levels and courses may share a theme and one load of each is enough.
    std::set<std::string> names;
    for (const LevelEntry& e : levelCatalogue()) names.insert(std::string(e.props));
    for (int n = 1; n <= 8; ++n) {
        // If a course file cannot be opened, the parse below throws on the empty input and fails
        // the test, so a missing course does not slip through.
        std::ifstream in(std::string(QV_SOURCE_ASSETS) + "/courses/course" + std::to_string(n) +
                         ".json");
        // A course without a "theme" key counts as "grass", so that theme has to load even if no
        // course names it.
        names.insert(Json::parse(in).value("theme", std::string("grass")));
    }
    for (const std::string& name : names) {
        std::string error;
        auto theme = loadCourseThemeAsset(name, error);
        ASSERT_NE(theme, nullptr) << error;
        EXPECT_FALSE(theme->terrainLayers.empty()) << name;
        for (const PropBatch& b : theme->batches) {
            std::string materialError;
            // Loading a theme does not prove that its materials exist, as a batch holds just a
            // material name. Each name is therefore loaded here too.
            EXPECT_TRUE(Assets::load<Material>(b.material, materialError))
                << name << ": batch " << b.name << ": " << materialError;
        }
    }
}

// Gives each test a fresh engine, a log sink and its own parsed copy of course1.json, which tests
// may change freely. The usual pattern is to spoil the JSON, hand it to a new builder and read the
// outcome from build(), built() and the captured errors.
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
    // The list of sinks belongs to the log, not to this fixture, so the sink has to be taken out
    // again or it would go on collecting lines from later tests.
    void TearDown() override { log::removeSink(capture); }
    // Every call adds another builder object to the same engine, so a case starts with a builder
    // that has no earlier build behind it.
    CourseBuilder* builder() {
        GameObject* o = engine.createObject("Builder");
        return o->addComponent<CourseBuilder>();  // no course named: awake builds nothing
    }
    // Joins the captured lines of level Error, one per row, and skips warnings and information.
    // The result covers everything since the last capture->clear().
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

// One way to break a good course. The spoil function edits the JSON in place, and the strings in
// named must then turn up in the logged errors.
struct BadCourseCase {
    const char* what;
    std::function<void(Json&)> spoil;
    std::vector<std::string> named;
};

// Covers mistakes of form: unknown keys, wrong types and missing keys. The paths in the messages
// count from 0, so spoiling d["points"][3] is reported as "item 3".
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
             // The braces make a JSON array of two numbers where a point needs three coordinates.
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
             // Which placed object has a visual depends on course1.json, so the first one is
             // looked up. Its index is not known here, which is why the expected path is split
             // into "'place[" and "].visual.color'". The loop takes a reference; a copy would
             // leave d unspoilt.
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
        // The sink keeps collecting across cases. Without this, a message from an earlier case
        // could match the text wanted from this one.
        capture->clear();
        // A copy, so that each case holds its own mistake and nothing from the cases before it.
        Json d = course1;
        k.spoil(d);
        CourseBuilder* b = builder();
        // The JSON is passed in directly, and the second argument is the name that the errors must
        // quote.
        EXPECT_FALSE(b->build(d, "spoilt_course.json")) << k.what;
        EXPECT_FALSE(b->built()) << k.what << ": nothing is built from a bad description";
        const std::string logged = errors();
        EXPECT_NE(logged.find("course 'spoilt_course.json'"), std::string::npos)
            << k.what << ": " << logged;
        for (const std::string& n : k.named)
            EXPECT_NE(logged.find(n), std::string::npos) << k.what << ": " << logged;
    }
}

// Values of the right type that the builder still cannot use: each fails at once with one line
// naming the piece and the key, before anything is laid (a spacing of 0 used to lay samples
// until memory ran out).
TEST_F(CourseDescription, ValuesOutOfRangeFailWithOneLineNamingThePieceAndTheKey) {
    const BadCourseCase cases[] = {
        {"spacing of 0", [](Json& d) { d["spacing"] = 0; }, {"'spacing'", "at least 0.25"}},
        {"waypoint spacing of 0",
         [](Json& d) { d["waypointSpacing"] = 0; },
         {"'waypointSpacing'", "at least 1"}},
        {"negative width", [](Json& d) { d["width"] = -3; }, {"'width'"}},
        {"kicker of negative length",
         [](Json& d) { d["kickers"][1]["length"] = -16; },
         {"'kickers[1].length'", "more than 0"}},
        {"kicker of negative height",
         [](Json& d) { d["kickers"][0]["height"] = -1; },
         {"'kickers[0].height'"}},
        {"unknown kicker size",
         [](Json& d) { d["kickers"][0]["size"] = "huge"; },
         {"'kickers[0].size'", "'huge' is not one of small, medium, large, air"}},
        {"landing ramp of no length",
         [](Json& d) { d["kickers"][0]["landingLength"] = 0; },
         {"'kickers[0].landingLength'"}},
        {"raise ending before it starts",
         [](Json& d) { d["raises"][0]["to"] = d["raises"][0]["from"].get<float>() - 10; },
         {"'raises[0].to'", "past 'from'"}},
        {"bank steeper than a wall",
         [](Json& d) { d["banks"][0]["angle"] = 95; },
         {"'banks[0].angle'"}},
        {"terrain of no size", [](Json& d) { d["terrain"]["size"] = 0; }, {"'terrain.size'"}},
        {"negative prop count", [](Json& d) { d["props"]["count"] = -5; }, {"'props.count'"}},
        {"negative size of a placed object",
         [](Json& d) {
             // The value has the right shape, three numbers, so what must be caught is the sign of
             // a single component.
             d["place"][0]["size"] = {14, -3, 2};
         },
         {"'place[0].size'", "negative"}},
        {"negative size of a placed visual",
         [](Json& d) {
             d["place"][0]["visual"]["size"] = {-14, 1, 2.5};
         },
         {"'place[0].visual.size'", "negative"}},
        {"obstacle of an unknown kind",
         [](Json& d) { d["obstacles"][0]["kind"] = "piano"; },
         {"'obstacles[0].kind'", "'piano' is not one of crate, barrel, cone"}},
        {"too many obstacles",
         [](Json& d) { d["obstacles"][0]["count"] = 100000; },
         {"'obstacles[0].count'"}},
        {"gate of an unknown kind",
         [](Json& d) {
             for (Json& p : d["place"])
                 if (p.contains("gate")) {
                     p["gate"] = "fast";
                     break;
                 }
         },
         {"'place[", "].gate'", "'fast'"}},
        {"road 2000 km long",
         [](Json& d) {
             // Three numbers again, so the point itself is well formed. At 2e6 metres it lies 2000
             // km out, and it is the resulting length of the road that has to be refused.
             d["points"][3] = {2e6, 0, 0};
         },
         {"'points'"}},
        // Found by fuzzing: each of these hung the builder or left an int.
        {"hills on a lattice finer than a metre",
         [](Json& d) { d["terrain"]["scale"] = 1e-30; },
         {"'terrain.scale'", "at least 1"}},
        {"finish far past the road's end",
         [](Json& d) { d["finish"] = 1e30; },
         {"'finish'", "not on the road"}},
        {"finish further back than the road is long",
         [](Json& d) { d["finish"] = -5000; },
         {"'finish'", "not on the road"}},
        {"kicker far past the road's end",
         [](Json& d) { d["kickers"][2]["s"] = 1e30; },
         {"'kickers[2].s'", "not on the road"}},
        {"bank from far before the start",
         [](Json& d) { d["banks"][0]["from"] = -1e30; },
         {"'banks[0].from'", "not on the road"}},
        {"obstacles far past the road's end",
         [](Json& d) { d["obstacles"][0]["s"] = 3e9; },
         {"'obstacles[0].s'", "not on the road"}},
        {"object placed far past the road's end",
         [](Json& d) { d["place"][0]["s"] = 1e7; },
         {"'place[0].s'", "not on the road"}},
    };
    for (const BadCourseCase& k : cases) {
        capture->clear();
        Json d = course1;
        k.spoil(d);
        CourseBuilder* b = builder();
        EXPECT_FALSE(b->build(d, "spoilt_course.json")) << k.what;
        int lines = 0;
        // The comparison adds 1 for an error and 0 for other levels. Exactly one is wanted: none
        // would mean a silent failure, and two would mean the builder went on after the first
        // problem.
        for (const LogLine& line : capture->lines()) lines += line.level == LogLevel::Error;
        EXPECT_EQ(lines, 1) << k.what << ": " << errors();
        const std::string logged = errors();
        EXPECT_NE(logged.find("course 'spoilt_course.json'"), std::string::npos)
            << k.what << ": " << logged;
        for (const std::string& n : k.named)
            EXPECT_NE(logged.find(n), std::string::npos) << k.what << ": " << logged;
    }
}

// The same through the files a level scene names: the file's path is in the line.
TEST_F(CourseDescription, BadCourseFilesNameTheirFile) {
    // SetUp has pointed the root at the real assets and read course1 from there, so the switch to
    // the fixtures has to come after it.
    Assets::setRoot(kFixtureAssets);
    const std::pair<const char*, const char*> files[] = {
        {"bad_spacing", "'spacing'"},
        {"bad_waypoint_spacing", "'waypointSpacing'"},
        {"bad_kicker_size", "'kickers[0].length'"},
        {"bad_obstacle_kind", "'obstacles[0].kind'"},
    };
    for (const auto& [file, key] : files) {
        capture->clear();
        GameObject* o = engine.createObject("Builder");
        // The object is switched off before the component is added, so that awake does not run
        // while the course name is still empty. Switching it on below, with the name set, makes
        // awake load and build the course.
        o->setActive(false);
        auto* b = o->addComponent<CourseBuilder>();
        b->course = file;
        o->setActive(true);
        const std::string logged = errors();
        EXPECT_NE(logged.find(std::string("courses/") + file + ".json"), std::string::npos)
            << file << ": " << logged;
        EXPECT_NE(logged.find(key), std::string::npos) << file << ": " << logged;
        // No frame is run in this test, so the builder is removed on the spot before the next file
        // gets its own.
        engine.destroyImmediate(o);
    }
}

// Shows that build() and built() answer different questions. build() returns false because
// something went wrong, while built() is true because a road was laid. A caller that treats false
// as "no course" would throw away a drivable one.
TEST_F(CourseDescription, BuildsWithoutPropsWhenItsThemeIsBad) {
    course1.erase("place");  // its objects refer to the level scene's cameras
    course1["theme"] = "no_such_theme";
    CourseBuilder* b = builder();
    EXPECT_FALSE(b->build(course1, "course1.json"));
    EXPECT_TRUE(b->built()) << "the road is still there to drive";
    EXPECT_EQ(b->propCount(), 0);
    // The parent object of the props must be absent altogether, not merely empty.
    EXPECT_EQ(engine.find("Course/Props"), nullptr);
    EXPECT_NE(engine.find("Course/Road"), nullptr);
    const std::string logged = errors();
    EXPECT_NE(logged.find("theme 'no_such_theme'"), std::string::npos) << logged;
    EXPECT_NE(logged.find("themes/no_such_theme.json"), std::string::npos) << logged;
}

TEST_F(CourseDescription, PropsComeInTheThemesBatches) {
    // The city theme's buildings and trees: one mesh per material of its batches in a cell,
    // named by the batches laid into it, each batch's colour carried by its vertices.
    course1.erase("place");
    course1["theme"] = "city";
    CourseBuilder* b = builder();
    ASSERT_TRUE(b->build(course1, "course1.json")) << errors();
    EXPECT_EQ(b->builtTheme(), "city");
    std::string error;
    // The theme is loaded here as well, so the builder's output is compared with the theme's own
    // data and the test need not repeat colours or layers.
    auto city = Assets::load<CourseTheme>("city", error);
    ASSERT_TRUE(city) << error;
    GameObject* props = engine.find("Course/Props");
    ASSERT_NE(props, nullptr);
    // Object names mapped to the batches inside them. Trunks and Foliage share a material, so they
    // are merged into one mesh whose name joins theirs with "+"; Buildings has a material of its
    // own and stays separate.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Trunks+Foliage", {"Trunks", "Foliage"}}, {"Buildings", {"Buildings"}}};
    // Both sets are filled across all the cells, since one cell need not hold every kind of prop.
    // They are compared with the full lists after the loop.
    std::set<std::string> seen;
    std::set<std::string> coloursSeen;
    for (Transform* child : props->transform().children()) {
        const std::string& name = child->gameObject().name();
        const auto it = expected.find(name);
        // This has to stop the test and not just record a failure, because it->second is read
        // right below.
        ASSERT_NE(it, expected.end()) << "an object of no batch: " << name;
        std::map<std::string, glm::vec4> colours;  // of its batches
        for (const PropBatch& pb : city->batches)
            if (std::find(it->second.begin(), it->second.end(), pb.name) != it->second.end()) {
                colours[pb.name] = pb.color;
                auto* r = child->gameObject().getComponent<MeshRenderer>();
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->sharedMaterial.name(), pb.material) << name;
                // The renderer's colour stays white because one mesh can hold two batches of
                // different colours, which a single colour per renderer could not express.
                EXPECT_EQ(r->color, glm::vec4(1)) << name;
            }
        const Mesh& m = *child->gameObject().getComponent<MeshFilter>()->mesh();
        ASSERT_EQ(m.colors.size(), m.vertices.size()) << name;
        for (const glm::vec4& c : m.colors) {
            // Colours are matched exactly, so they must reach the vertices unrounded. The map is
            // searched in name order: if Trunks and Foliage had the same colour, Foliage would get
            // every match, Trunks would never be seen and the last check would fail.
            const auto of = std::find_if(colours.begin(), colours.end(),
                                         [&](const auto& kv) { return kv.second == c; });
            ASSERT_NE(of, colours.end()) << name << ": a colour of none of its batches";
            coloursSeen.insert(of->first);
        }
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Buildings", "Trunks+Foliage"}));
    EXPECT_EQ(coloursSeen, (std::set<std::string>{"Buildings", "Trunks", "Foliage"}));
    const Terrain* terrain = engine.find("Course/Terrain")->getComponent<Terrain>();
    // The ground takes its texture layers from the same theme as the props, in the same order.
    EXPECT_EQ(terrain->textureLayers, city->terrainLayers);
}

}  // namespace
}  // namespace qv
