#pragma once
// A piece of road that leaves the ground plane: a full loop or a corkscrew. Its centre line is a
// list of frames (point, forward, up towards the inside, across), laid over the course road at a
// distance along it, from which its surface, its collider and the drivers' waypoints are made.
// While a car is on it the track's own gravity holds the car to the surface (see pullOn).
#include <glm/glm.hpp>
#include <vector>

namespace qv {

class CoursePath;
class Mesh;

// A loop that starts and ends at `s`, climbing ahead of it; the way out is beside the way in.
struct CourseLoop {
    float s = 0;
    float radius = 12;
    float speed = 0;  // m/s a clean run enters at; 0: the track's default
};

// A full roll to the right over `length` metres of road, around an axis `radius` above it.
struct CourseCorkscrew {
    float s = 0;
    float length = 80;
    float radius = 7;
    float speed = 0;
};

struct TrackFrame {
    glm::vec3 centre{0};
    glm::vec3 forward{0, 0, 1};
    glm::vec3 up{0, 1, 0};  // away from the surface, towards the inside of the loop or roll
    glm::vec3 across{1, 0, 0};
    float along = 0;      // metres along the track from its start
    float curve = 0;      // the cross-section's curvature (1/m): 0 flat, 1/radius on the cylinder
    float bend = 0;       // how fast the track turns towards `up` along its length (1/m)
    glm::vec3 upRate{0};  // how `up` turns per metre along the track (its bend and its roll)
};

class StuntTrack {
public:
    enum class Kind { Loop, Corkscrew };

    static StuntTrack loop(const CoursePath& path, const CourseLoop& l, float roadWidth);
    static StuntTrack corkscrew(const CoursePath& path, const CourseCorkscrew& c, float roadWidth);

    Kind kind() const { return kind_; }
    const char* kindName() const { return kind_ == Kind::Loop ? "loop" : "corkscrew"; }
    const std::vector<TrackFrame>& frames() const { return frames_; }
    float width() const { return width_; }
    float length() const { return frames_.empty() ? 0 : frames_.back().along; }
    float speed() const { return speed_; }
    // Road distances: where a car leaves the road for the track and where it is back on it,
    // and the stretch of road the piece stands over (nothing else may be laid there).
    float entryS() const { return entryS_; }
    float exitS() const { return exitS_; }
    float footFrom() const { return footFrom_; }
    float footTo() const { return footTo_; }
    // Across offset of the way in and the way out from the road's centre line.
    float entryLateral() const { return entryLateral_; }
    float exitLateral() const { return exitLateral_; }

    // The surface point `offset` metres across frame i.
    glm::vec3 surfacePoint(std::size_t i, float offset) const;
    // The frame under p, when p is on the track: within its edges and at most `reach` metres
    // above the surface. -1 otherwise.
    int frameUnder(const glm::vec3& p, float reach = 3.0f) const;
    // The acceleration the track adds to world gravity for a car on frame i moving at
    // `velocity`: the car is pressed onto the surface as hard as on flat road wherever the
    // surface faces (a wall, the roof of a loop); most of the load of the bend itself is taken
    // off, which would otherwise crush the suspension at the foot of a loop; and half of the
    // pull along the track, so a car slows as it climbs but a clean run keeps its pace over the
    // top. Where the track lies flat nothing is added, so the change from road to track is
    // smooth.
    glm::vec3 pullOn(std::size_t i, const glm::vec3& velocity) const;

    // Surface, kerbs and supports as meshes; the collider's triangles.
    struct Meshes {
        Mesh *surface, *kerbRed, *kerbWhite, *frame;
    };
    // Frames [from, to): one stretch, so stretches out of view are left out.
    void addMeshes(const Meshes& m, std::size_t from, std::size_t to) const;
    void addGantries(Mesh& m, const CoursePath& path, float roadWidth) const;
    void addCollider(std::vector<glm::vec3>& vertices, std::vector<std::uint32_t>& indices) const;

private:
    void finishFrames(const glm::vec3& acrossHint);
    float kerbHeight(std::size_t i) const;
    int facets() const { return kind_ == Kind::Corkscrew ? 8 : 2; }

    Kind kind_ = Kind::Loop;
    std::vector<TrackFrame> frames_;
    float width_ = 6;
    float speed_ = 0;
    float radius_ = 10;
    float entryS_ = 0, exitS_ = 0, footFrom_ = 0, footTo_ = 0;
    float entryLateral_ = 0, exitLateral_ = 0;
    glm::vec3 lo_{0}, hi_{0};  // bounds of the frames, grown by the reach of frameUnder
};

}  // namespace qv
