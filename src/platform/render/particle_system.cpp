/*
 * Emits, moves and expires particles kept in one world-space vector. Each frame, update hands the
 * delta time to simulate, which ages and moves the live particles first and emits new ones last,
 * so a newborn stays at its origin until the next step. Bursts and the continuous stream share
 * emit and its cap. All randomness comes from one generator state, so for a given seed the order
 * of the draws decides the result.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/core/transform.h"

namespace qv {

void ParticleSystem::describe(ClassInfo<ParticleSystem>& c) {
    c.field("rate", &ParticleSystem::rate)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("spread", &ParticleSystem::spread)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("gravity", &ParticleSystem::gravity)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("seed", &ParticleSystem::seed)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("clear", &ParticleSystem::clear);
}

void ParticleSystem::awake() {
    // Must come before play, whose burst already draws random numbers. Seed 0 gives state 1, seed
    // 1 gives 2654435762.
    rng_ = std::uint32_t(seed) * 2654435761u + 1;
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    clear();
}

void ParticleSystem::play() {
    // The burst needs the change from stopped to playing; calling play again while running adds
    // nothing.
    if (!playing_ && burstCount > 0) emit(burstCount);
    playing_ = true;
}

void ParticleSystem::stop() {
    playing_ = false;
    // Forgets the fraction of a particle still owed, so a later play starts counting from zero.
    emitDebt_ = 0;
}

void ParticleSystem::clear() {
    particles_.clear();
}

float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // A float holds 24 bits exactly, and dividing by the largest such value lets both 0 and 1 come
    // out.
    return (rng_ & 0xFFFFFF) / 16777215.0f;
}

void ParticleSystem::emit(int count) {
    const Transform& t = transform();
    const glm::vec3 origin = t.position();
    const glm::quat rot = t.rotation();
    // A spread of 0 gives 1, so each direction is straight up; 180 gives -1, the whole sphere.
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    const int most = std::min(maxParticles, kMostParticles);
    for (int i = 0; i < count && int(particles_.size()) < most; ++i) {
        // Uniform direction in a cone around local up.
        const float cz = 1 - random01() * (1 - cosMax);
        // Rounding could leave the difference a hair below zero, and its root would be NaN.
        const float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
        const float phi = random01() * glm::two_pi<float>();
        const glm::vec3 dir = rot * glm::vec3(sz * std::cos(phi), cz, sz * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * startSpeed * (0.75f + 0.5f * random01());
        // The floor keeps the age / lifetime divisions in sizeOf and colorOf away from zero.
        p.lifetime = std::max(0.05f, lifetime * (0.8f + 0.4f * random01()));
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (playing_ && rate > 0) {
        // What does not fit under maxParticles is dropped anyway; bounding the debt by the
        // room left keeps a huge rate a full emitter instead of a number past any int.
        const int room =
            std::max(0, std::min(maxParticles, kMostParticles) - int(particles_.size()));
        // At rate 10 and steps of 0.016 s the debt grows by 0.16; the seventh step reaches 1.12,
        // emits one particle and carries 0.12 over.
        emitDebt_ = std::min(emitDebt_ + rate * dt, float(room));
        const int n = int(emitDebt_);
        emitDebt_ -= float(n);
        emit(n);
    }
}

void ParticleSystem::update() {
    simulate(float(engine().deltaTime()));
}

float ParticleSystem::sizeOf(const Particle& p) const {
    return startSize + (endSize - startSize) * std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
}

glm::vec4 ParticleSystem::colorOf(const Particle& p) const {
    return glm::mix(startColor, endColor, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

}  // namespace qv
