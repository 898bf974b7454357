// Physics and vehicle components built from scene data, as level scenes will hold them.
#include "platform/physics/fixture.h"
#include "platform/physics/terrain.h"
#include "platform/scene/scene_loader.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"

namespace qv::test {
namespace {

using SceneFields = PhysicsFixture;

// Parses a JSON scene held in the test, builds it into the fixture's engine, runs the physics,
// then looks the objects up by name. Loaded fields are compared directly on the terrain, driver
// and car, while the ball and the post are judged by where the simulation leaves them.
TEST_F(SceneFields, ComponentsAndFieldsLoadByName) {
    // The land's corner is at (-10, 0, -10) and it is 20 by 20 m, so it spans -10 to 10 in x and z
    // and lies under the ball at x = z = 0.
    const auto doc = nlohmann::json::parse(R"({ "objects": [
      { "id": "land", "name": "Land", "tag": "road", "position": [-10, 0, -10], "components": [
          { "type": "Terrain", "fields": { "resolution": 2, "heights": [1, 1, 1, 1],
              "size": [20, 1, 20], "textureLayers": ["grass", "sand"],
              "heightmapPixelError": 8 } },
          { "type": "TerrainCollider" } ] },
      { "id": "ball", "name": "Ball", "position": [0, 4, 0], "components": [
          { "type": "Rigidbody", "fields": { "mass": 3, "useGravity": true } },
          { "type": "SphereCollider", "fields": { "radius": 0.5 } } ] },
      { "id": "post", "name": "Post", "position": [5, 3, 0], "components": [
          { "type": "Rigidbody", "fields": { "isKinematic": true } },
          { "type": "CapsuleCollider", "fields": { "radius": 0.3, "height": 2, "direction": 1,
              "isTrigger": true } } ] },
      { "id": "w0", "name": "W0", "position": [0, 1, 10] },
      { "id": "w1", "name": "W1", "position": [0, 1, -10] },
      { "id": "car", "name": "Opponent", "tag": "Aicar", "position": [8, 2, 8], "components": [
          { "type": "Rigidbody", "fields": { "mass": 1100 } },
          { "type": "BoxCollider", "fields": { "size": [1.8, 0.8, 4], "center": [0, 0.6, 0] } },
          { "type": "CarController", "fields": { "topSpeed": 30, "frictionSlip": 2.5 } },
          { "type": "AIDriver", "fields": { "waypoints": ["@w0", "@w1"], "cruiseSpeed": 12 } } ] }
    ] })");
    std::string err;
    auto scene = parseSceneJson(doc, "test.json", "test", err);
    ASSERT_TRUE(scene) << err;
    buildScene(engine, *scene);
    // The ball's centre falls 2.5 m, from 4 to 1.5, in about 0.7 s; 100 steps of 0.02 s leave it
    // over a second to settle.
    steps(100);

    const Terrain* t = engine.find("Land")->getComponent<Terrain>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->textureLayers, (std::vector<std::string>{"grass", "sand"}));
    EXPECT_FLOAT_EQ(t->heightmapPixelError, 8.0f);
    // The ball rests on the terrain's surface at height 1.
    EXPECT_NEAR(engine.find("Ball")->transform().position().y, 1.5f, 0.05f);
    // Exact equality works because gravity does not move a kinematic body; without isKinematic the
    // post would have dropped from y = 3.
    EXPECT_EQ(engine.find("Post")->transform().position(), glm::vec3(5, 3, 0));
    GameObject* car = engine.find("Opponent");
    EXPECT_EQ(car->getComponent<AIDriver>()->waypoints.size(), 2u);
    EXPECT_FLOAT_EQ(car->getComponent<CarController>()->frictionSlip, 2.5f);
    // The scene has a single CarController, so the search by type must return this one.
    EXPECT_EQ(engine.findObjectOfType<CarController>(), car->getComponent<CarController>());
}

}  // namespace
}  // namespace qv::test
