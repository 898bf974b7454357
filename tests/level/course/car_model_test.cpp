// The car models built from assets/cars/*.json: every catalogue car has one, it fits the body its
// collider gives it, the palette texture has a colour for every swatch name, and bad data names
// the part at fault instead of building half a car.
#include "level/course/car_model.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game_data/car_catalog.h"
#include "platform/core/assets.h"

namespace qv {
namespace {

// Fixture that points the asset root at the source tree, so carModel() finds the shipped cars by
// style name. The tests that hand JSON text straight to buildCarModel() read no car file. The root
// is static and is not put back afterwards.
class CarModelTest : public ::testing::Test {
protected:
    void SetUp() override { Assets::setRoot(QV_SOURCE_ASSETS); }
};

TEST_F(CarModelTest, EveryCatalogueCarHasAModelThatFitsItsCollider) {
    for (const CarSpec& spec : carSpecs()) {
        SCOPED_TRACE(spec.style);
        std::string error;
        auto model = carModel(spec.style, spec.wheelRadius, error);
        ASSERT_TRUE(model) << error;
        // A plain box takes 12 triangles, so paint and detail must each be more than a single box.
        ASSERT_GT(model->paint->triangleCount(), 12u);
        ASSERT_GT(model->detail->triangleCount(), 12u);
        ASSERT_GT(model->wheel->triangleCount(), 24u);
        // The body may overhang the collider a little (mirrors, bumpers), never by a car width.
        const glm::vec3 lo = glm::min(model->paint->boundsMin(), model->detail->boundsMin());
        // Paint and detail are separate meshes, so the body's extent is the union of both boxes.
        // Measuring paint alone would miss a bumper or mirror drawn in a swatch colour.
        const glm::vec3 hi = glm::max(model->paint->boundsMax(), model->detail->boundsMax());
        // The collider's heights stack up: a ride height of 0.3, a body of 0.6 and a cabin of 0.5
        // put the roof at 1.4, and the model's top may lie between 1.05 and 1.75.
        const float bodyTop = spec.rideHeight + spec.bodySize.y + spec.cabinSize.y;
        // The 0.45 is for the whole width, both sides together, so a symmetric pair of mirrors may
        // stick out about 0.22 each.
        EXPECT_NEAR(hi.x - lo.x, spec.bodySize.x, 0.45f);
        EXPECT_NEAR(hi.z - lo.z, spec.bodySize.z, 0.45f);
        EXPECT_NEAR(hi.y, bodyTop, 0.35f);
        EXPECT_GT(lo.y, -spec.wheelRadius) << "no part reaches below the tyres";
        // The wheel is as big as the physics wheel it stands for.
        EXPECT_NEAR(model->wheel->boundsMax().y, spec.wheelRadius, 0.01f);
    }
}

TEST_F(CarModelTest, NoTwoCarsShareASilhouette) {
    std::vector<glm::vec3> sizes;
    for (const CarSpec& spec : carSpecs()) {
        std::string error;
        auto model = carModel(spec.style, spec.wheelRadius, error);
        ASSERT_TRUE(model) << error;
        // Sizes go in catalogue order, so index a here is also carSpecs()[a] in the message below.
        // The assertion above ends the test before a failed load could shift them.
        sizes.push_back(model->paint->boundsMax() - model->paint->boundsMin());
    }
    for (std::size_t a = 0; a < sizes.size(); ++a)
        for (std::size_t b = a + 1; b < sizes.size(); ++b) {
            // The axis that differs most decides. Differences of (0.02, 0.15, 0.05) pass on height
            // alone, while 0.08 on all three axes fails.
            const glm::vec3 d = glm::abs(sizes[a] - sizes[b]);
            EXPECT_GT(std::max({d.x, d.y, d.z}), 0.1f)
                << carSpecs()[a].style << " vs " << carSpecs()[b].style;
        }
}

TEST_F(CarModelTest, PaletteTextureHasAColourForEverySwatch) {
    std::ifstream in(std::string(QV_SOURCE_ASSETS) + "/textures/car_palette.json");
    ASSERT_TRUE(in);
    const Json d = Json::parse(in);
    EXPECT_EQ(d.at("colors").size(), carSwatches().size());
    // The palette is a square grid with "checks" cells to a side, so 16 swatches need checks to be
    // 4. Adding one swatch name means growing the grid, not just the colour list.
    EXPECT_EQ(d.at("checks").get<int>() * d.at("checks").get<int>(), int(carSwatches().size()));
    // Swatch centres are distinct cells of the grid.
    EXPECT_NE(carSwatchUv(0), carSwatchUv(1));
    // In a grid four cells wide, swatch 1 is the next column and swatch 4 the next row. Together
    // the two checks catch a mapping that drops either coordinate.
    EXPECT_NE(carSwatchUv(0), carSwatchUv(4));
    EXPECT_LT(carSwatchUv(15).x, 1.0f);
    EXPECT_LT(carSwatchUv(15).y, 1.0f);
}

TEST_F(CarModelTest, DetailPartsTakeTheirSwatchAndMirrorDoublesAPart) {
    const Json one = Json::parse(
        R"({"parts": [{"shape": "box", "color": "tail", "at": [0.5, 0, 0], "size": [0.2, 0.2, 0.2]}]})");
    const Json two = Json::parse(
        R"({"parts": [{"shape": "box", "color": "tail", "mirror": true, "at": [0.5, 0, 0], "size": [0.2, 0.2, 0.2]}]})");
    CarModel a, b;
    std::string error;
    ASSERT_TRUE(buildCarModel(one, 0.4f, a, error)) << error;
    ASSERT_TRUE(buildCarModel(two, 0.4f, b, error)) << error;
    // A part with a swatch colour goes into the detail mesh, so the paint mesh exists but stays
    // empty.
    EXPECT_EQ(a.paint->triangleCount(), 0u);
    EXPECT_EQ(b.detail->triangleCount(), 2 * a.detail->triangleCount());
    // The box is centred on x = 0.5 and 0.2 wide, so it spans 0.4 to 0.6. Its mirror image across
    // x = 0 spans -0.6 to -0.4.
    EXPECT_NEAR(b.detail->boundsMin().x, -0.6f, 1e-5f);
    const int tail =
        int(std::find(carSwatches().begin(), carSwatches().end(), "tail") - carSwatches().begin());
    // All vertices of a part share one UV, so the whole part samples a single point of the palette
    // and comes out in one flat colour.
    for (const MeshVertex& v : a.detail->vertices) EXPECT_EQ(v.uv, carSwatchUv(tail));
}

TEST_F(CarModelTest, BadDescriptionsNameThePart) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Part numbers count from 0. In the cases that expect "part 1", part 0 is valid and names no
    // shape, so they also check that a shape may be left out and that the count moves past good
    // parts.
    const Case cases[] = {
        {R"({})", "parts"},
        {R"({"parts": [{"shape": "sphere"}]})", "part 0: unknown shape 'sphere'"},
        {R"({"parts": [{"at": [0, 0, 0], "size": [1, 1, 1]}, {"color": "pink", "at": [0, 0, 0], "size": [1, 1, 1]}]})",
         "part 1: unknown color 'pink'"},
        {R"({"parts": [{"shape": "box", "at": [0, 0], "size": [1, 1, 1]}]})",
         "part 0: 'at' needs 3 numbers"},
        {R"({"parts": [{"shape": "taper", "bottom": [0, 0, 1, 1]}]})",
         "part 0: 'top' needs 4 numbers"},
        {R"({"parts": [{"shape": "cylinder", "at": [0, 0, 0], "axis": "w"}]})",
         "part 0: axis must be x, y or z"},
        {R"({"parts": [], "wheel": {"rimColor": "gold"}})", "wheel: unknown rimColor 'gold'"},
        {R"({"parts": [{"at": [0, 0, 0], "size": [1, 1, 1]}, {"mirror": "yes", "at": [0, 0, 0], "size": [1, 1, 1]}]})",
         "part 1: a field of the wrong type"},
        {R"({"parts": [], "wheel": 3})", "wheel: a field of the wrong type"},
        {R"({"parts": [], "wheel": {"spokes": "five"}})", "wheel: a field of the wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        CarModel m;
        std::string error;
        // Values of the wrong type must come back as false with a message. An exception escaping
        // from the JSON library would fail the test.
        EXPECT_FALSE(buildCarModel(Json::parse(c.json), 0.4f, m, error));
        // The expected text may stand anywhere in the message, so wording around it can change
        // freely.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(CarModelTest, AMissingFileIsReported) {
    std::string error;
    // No car has this style, so the load must give a null model and fill in the error, with the
    // path it looked for.
    EXPECT_FALSE(carModel("hovercraft", 0.4f, error));
    EXPECT_NE(error.find("cars/hovercraft.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace qv
