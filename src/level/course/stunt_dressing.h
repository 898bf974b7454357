#pragma once
// What makes a course's stunts read at a glance and what the player smashes through: chevrons
// up every ramp and a stripe on its lip, the landing ramp marked in green, water in the gaps
// that have it, arches over the boost and slow-motion zones in each kind's colour, and the loose
// crates, barrels and cones that lie in the road as light bodies that sleep once they settle.
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qv {

class CourseBuilder;
class CoursePath;
class GameObject;
class Mesh;

// One stunt of a course as a player meets it along the road: its kind ("kicker", "gap jump",
// "air ramp", "elevated road", "banked curve", "obstacles", "boost gate", "slow-motion gate")
// and the stretch of road it covers.
struct CourseFeature {
    std::string kind;
    float from = 0, to = 0;
};

// Colours of the marks, one per kind of zone or ramp part, so each reads from afar.
namespace stuntcolour {
inline constexpr glm::vec4 kBoost{1.0f, 0.48f, 0.1f, 1};
inline constexpr glm::vec4 kSlow{0.23f, 0.63f, 1.0f, 1};
inline constexpr glm::vec4 kRamp{1.0f, 0.85f, 0.1f, 1};
inline constexpr glm::vec4 kLanding{0.2f, 0.9f, 0.35f, 1};
}  // namespace stuntcolour

class StuntDressing {
public:
    StuntDressing(CourseBuilder& course, GameObject* root, float width);

    // Ramp chevrons, lip stripes, landing marks and water, from the road's kickers.
    void markRamps(const nlohmann::json& kickers, float gapDepth);
    // An arch over a zone at `s`, "boost" or "slow"; a boost gate has arrows leading in.
    void addGate(const std::string& kind, float s);
    // A pair of posts with flags at the road's sides where a checkpoint stands.
    void markCheckpoint(float s);
    // The description's "obstacles" (kinds already checked): clusters of loose bodies.
    void placeObstacles(const nlohmann::json& obstacles);
    // Builds the meshes of everything added; call once after the last add.
    void finish();

    std::vector<CourseFeature> features;

private:
    enum Colour { Ramp, Landing, Boost, Slow, White, Water, Post, kColours };
    // A quad on the road surface between distances s0 and s1, from x0 to x1 across.
    void roadQuad(Colour c, float s0, float s1, float x0, float x1, float lift = 0.04f);
    void chevrons(Colour c, float from, float to, float every);
    Mesh& mesh(Colour c);

    CourseBuilder& course_;
    const CoursePath& path_;
    GameObject* root_;
    float width_;
    std::shared_ptr<Mesh> meshes_[kColours];
    int obstacleCount_ = 0;
};

}  // namespace qv
