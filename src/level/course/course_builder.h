#pragma once
// Builds a whole course when its scene loads, from a small description in
// assets/courses/<name>.json: the road from its centre line (with kickers, gaps and raised
// sections), guard rails, terrain shaped from a seed with the road's corridor flattened, props
// scattered per theme, the finish arch, the start grid, the opponents' waypoints and the course
// objects (zones, rising floors, scrolling surfaces, decorations) placed by distance along the
// road. A scene file then only names the course and the objects it places.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level/course/course_path.h"
#include "level/course/stunt_dressing.h"
#include "level/course/stunt_track.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class FieldContext;
class GameObject;
struct CourseTheme;

class CourseBuilder : public Behaviour {
public:
    std::string course;                       // assets/courses/<course>.json
    std::string theme;                        // props' theme; the course's own when empty
    std::vector<Ref<GameObject>> playerCars;  // all placed on the player's grid slot
    std::vector<Ref<GameObject>> opponents;   // the four grid slots behind and beside
    Ref<GameObject> finish;                   // the level controller's trigger volume
    Ref<GameObject> terrain;   // a scene object with Terrain to shape; made when unset
    Ref<GameObject> overhead;  // the overhead camera, put above the first jump

    void awake() override;
    static void describe(ClassInfo<CourseBuilder>& c);

    // Built once per load; readable by tests and the other course objects.
    const CoursePath& path() const { return path_; }
    bool built() const { return built_; }
    float finishDistance() const { return finishS_; }
    const std::vector<GameObject*>& waypoints() const { return waypoints_; }
    int propCount() const { return propCount_; }
    int checkpointCount() const { return checkpointCount_; }
    double buildSeconds() const { return buildSeconds_; }
    // The theme the props were built for.
    const std::string& builtTheme() const { return builtTheme_; }
    // Height of the built terrain at world (x, z); 0 before the terrain exists.
    float groundHeight(float x, float z) const;

    // The loops and corkscrews, in order along the road.
    const std::vector<StuntTrack>& tracks() const { return tracks_; }
    // Whether p is on one of them (a car there may be upside down without being in trouble).
    bool onStuntTrack(const glm::vec3& p) const;

    // The course's stunts in order along the road.
    const std::vector<CourseFeature>& features() const { return features_; }
    GameObject* meshObject(const std::string& name, GameObject* parent, const std::string& material,
                           const glm::vec4& color, std::shared_ptr<class Mesh> mesh);

    // Builds from a description already in memory (tests); false with a log line on bad data.
    bool build(const nlohmann::json& description, const std::string& sourceName);

private:
    bool readPath(const nlohmann::json& d, const std::string& src);
    void buildRoad(const nlohmann::json& d);
    void buildTerrain(const nlohmann::json& d);
    void buildProps(const nlohmann::json& d);
    void buildFinish();
    void buildDitchResets();
    void buildCheckpoints(const nlohmann::json& d);
    void placeCars();
    void buildTracks();
    void buildWaypoints(const nlohmann::json& d);
    bool placeObjects(const nlohmann::json& d, const std::string& src);
    bool placeObject(const nlohmann::json& p, const std::string& name, FieldContext& ctx,
                     const std::string& src);
    std::string themeFor(const nlohmann::json& d) const;
    void dressStunts(const nlohmann::json& d);
    float pieceSpeed(float s) const;

    CoursePath path_;
    GameObject* root_ = nullptr;
    std::vector<GameObject*> waypoints_;
    float finishS_ = 0;
    float width_ = 12;
    int propCount_ = 0;
    int checkpointCount_ = 0;
    std::vector<float> checkpointS_;
    std::vector<CourseFeature> features_;
    std::vector<CourseLoop> loops_;
    std::vector<CourseCorkscrew> corkscrews_;
    std::vector<StuntTrack> tracks_;
    std::vector<std::pair<std::string, float>> gates_;  // zones placed with an arch, by s
    double buildSeconds_ = 0;
    bool built_ = false;
    std::string builtTheme_;
    std::shared_ptr<const CourseTheme> theme_;  // null when its file is missing or bad
    Ref<class Terrain> terrain_;
    glm::vec3 terrainOrigin_{0};
};

}  // namespace qv
