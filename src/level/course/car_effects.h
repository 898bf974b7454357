#pragma once
// What a moving car throws up, as particle emitters on the car: dust off the rear wheels that
// grows with speed, tyre smoke while the rear slides, a shower of sparks on each knock and a
// flame from the exhaust while a boost pushes, and dark skid marks on the road under sliding rear
// wheels that narrow away over a few seconds. Kept cheap for software GL: a few dozen small
// particles a car, all drawn in the renderer's one particle batch.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace qv {

class Engine;
class GameObject;
class Mesh;
class ParticleSystem;
struct CarSpec;

// How the car moves this frame, as its body works it out for the sound and the effects.
struct CarMotion {
    float speed = 0;  // m/s
    float slip = 0;   // 0..1, sideways over forward speed
    bool grounded = true;
    float impact = 0;  // m/s lost to a knock this frame
    bool boost = false;
    bool wheelsKnown = false;     // the rear wheels' road contacts below are real
    glm::vec3 rearContacts[2]{};  // world points under the rear wheels
    float dt = 0;                 // scaled seconds since the last frame
    float landing = 0;            // seconds in the air, in the frame the wheels touch down
};

class CarEffects {
public:
    // Adds the emitters as children of `car`, placed for the car's size.
    void build(Engine& engine, GameObject& car, const CarSpec& spec);
    void update(const CarMotion& m);

    static constexpr float kDustSpeed = 8.0f;   // m/s before the wheels raise dust
    static constexpr float kSmokeSlip = 0.35f;  // slide that makes the tyres smoke
    static constexpr int kSparksPerKnock = 14;
    static constexpr float kSkidLife = 6.0f;    // seconds a mark takes to wear away
    static constexpr float kSkidWidth = 0.28f;  // metres, fresh
    static constexpr float kSkidStep = 0.5f;    // metres between mark points
    static constexpr std::size_t kMaxSkidMarks = 160;

    ParticleSystem* dust() const { return dust_[0]; }
    ParticleSystem* smoke() const { return smoke_[0]; }
    ParticleSystem* sparks() const { return sparks_; }
    ParticleSystem* flame() const { return flame_; }
    std::size_t skidMarkCount() const { return marks_.size(); }
    const Mesh* skidMesh() const { return skidMesh_.get(); }

private:
    ParticleSystem* dust_[2] = {nullptr, nullptr};
    ParticleSystem* smoke_[2] = {nullptr, nullptr};
    ParticleSystem* sparks_ = nullptr;
    ParticleSystem* flame_ = nullptr;

    struct SkidMark {
        glm::vec3 from, to;
        float age = 0;
    };
    void updateSkids(const CarMotion& m);
    std::vector<SkidMark> marks_;
    glm::vec3 lastContact_[2]{};
    bool laying_[2] = {false, false};
    std::shared_ptr<Mesh> skidMesh_;
    GameObject* skidObject_ = nullptr;
};

}  // namespace qv
