#pragma once
// What a moving car throws up, as particle emitters on the car: dust off the rear wheels that
// grows with speed, tyre smoke while the rear slides, a shower of sparks on each knock and a
// flame from the exhaust while a boost pushes. Kept cheap for software GL: a few dozen small
// particles a car, all drawn in the renderer's one particle batch.
#include <glm/glm.hpp>

namespace qv {

class Engine;
class GameObject;
class ParticleSystem;
struct CarSpec;

// How the car moves this frame, as its body works it out for the sound and the effects.
struct CarMotion {
    float speed = 0;  // m/s
    float slip = 0;   // 0..1, sideways over forward speed
    bool grounded = true;
    float impact = 0;  // m/s lost to a knock this frame
    bool boost = false;
};

class CarEffects {
public:
    // Adds the emitters as children of `car`, placed for the car's size.
    void build(Engine& engine, GameObject& car, const CarSpec& spec);
    void update(const CarMotion& m);

    static constexpr float kDustSpeed = 8.0f;   // m/s before the wheels raise dust
    static constexpr float kSmokeSlip = 0.35f;  // slide that makes the tyres smoke
    static constexpr int kSparksPerKnock = 14;

    ParticleSystem* dust() const { return dust_[0]; }
    ParticleSystem* smoke() const { return smoke_[0]; }
    ParticleSystem* sparks() const { return sparks_; }
    ParticleSystem* flame() const { return flame_; }

private:
    ParticleSystem* dust_[2] = {nullptr, nullptr};
    ParticleSystem* smoke_[2] = {nullptr, nullptr};
    ParticleSystem* sparks_ = nullptr;
    ParticleSystem* flame_ = nullptr;
};

}  // namespace qv
