#pragma once
// Simple particle systems: a continuous emitter (particles per second) and bursts (emit(n), or
// burstCount on play). Particles live in world space and are simulated in the frame's update
// on scaled time, so they freeze while the game is paused and behave the same headless. They are
// drawn as camera-facing quads that fade from startColor to endColor.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qv {

struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
    float age = 0, lifetime = 1;
};

class ParticleSystem : public Behaviour {
public:
    float rate = 10.0f;  // particles per second while playing; 0 for bursts only
    int burstCount = 0;  // emitted at once whenever play() starts the system
    float lifetime = 1.5f;
    float startSpeed = 3.0f;
    float spread = 25.0f;  // cone half-angle around the object's up axis, degrees
    float startSize = 0.4f, endSize = 1.2f;
    glm::vec4 startColor{1, 1, 1, 0.9f}, endColor{1, 1, 1, 0};
    glm::vec3 gravity{0, -2.0f, 0};
    bool playOnAwake = true;
    int maxParticles = 500;  // at most kMostParticles, whatever the scene asks
    int seed = 1;
    // Every live particle is simulated and drawn each frame; a scene asking for two billion ran
    // the game out of memory.
    static constexpr int kMostParticles = 10000;

    static void describe(ClassInfo<ParticleSystem>& c);
    void awake() override;
    void update() override;
    void onDisable() override;

    void play();
    void stop();  // ends emission; live particles finish their lives
    void clear();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Size and colour of a particle at its age.
    float sizeOf(const Particle& p) const;
    glm::vec4 colorOf(const Particle& p) const;
    void simulate(float dt);

private:
    float random01();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float emitDebt_ = 0;
    std::uint32_t rng_ = 1;
};

}  // namespace qv
