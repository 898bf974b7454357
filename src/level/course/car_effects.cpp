#include "level/course/car_effects.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "game_data/car_catalog.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/particle_system.h"

namespace qv {

namespace {

ParticleSystem* emitter(Engine& e, GameObject& car, const char* name, glm::vec3 at, int seed) {
    GameObject* o = e.createObject(name, &car);
    o->transform().setLocalPosition(at);
    auto* p = o->addComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->rate = 0;
    p->seed = seed;
    return p;
}

}  // namespace

void CarEffects::build(Engine& e, GameObject& car, const CarSpec& spec) {
    const float ground = -spec.wheelRadius + 0.05f;
    for (int side = 0; side < 2; ++side) {
        // Puffs start a little above the road so they are not half buried in it.
        const glm::vec3 wheel((side ? 0.5f : -0.5f) * spec.trackWidth, ground + 0.25f,
                              -0.5f * spec.wheelBase - 0.2f);
        ParticleSystem* d = emitter(e, car, "Dust", wheel, 11 + side);
        d->lifetime = 0.8f;
        d->startSpeed = 2.0f;
        d->spread = 40;
        d->startSize = 0.55f;
        d->endSize = 1.6f;
        d->startColor = {0.8f, 0.74f, 0.64f, 0.45f};
        d->endColor = {0.78f, 0.72f, 0.62f, 0};
        d->gravity = {0, 0.4f, 0};
        d->maxParticles = 40;
        dust_[side] = d;
        ParticleSystem* s = emitter(e, car, "TyreSmoke", wheel, 21 + side);
        s->lifetime = 1.2f;
        s->startSpeed = 0.8f;
        s->spread = 45;
        s->startSize = 0.5f;
        s->endSize = 2.0f;
        s->startColor = {0.92f, 0.92f, 0.92f, 0.45f};
        s->endColor = {0.92f, 0.92f, 0.92f, 0};
        s->gravity = {0, 0.7f, 0};
        s->maxParticles = 50;
        smoke_[side] = s;
    }
    sparks_ = emitter(e, car, "Sparks", {0, ground + 0.3f, 0}, 31);
    sparks_->lifetime = 0.35f;
    sparks_->startSpeed = 6.0f;
    sparks_->spread = 75;
    sparks_->startSize = 0.14f;
    sparks_->endSize = 0.05f;
    sparks_->startColor = {1.0f, 0.8f, 0.35f, 1.0f};
    sparks_->endColor = {1.0f, 0.35f, 0.05f, 0};
    sparks_->gravity = {0, -14.0f, 0};
    sparks_->maxParticles = 60;
    sparks_->play();  // bursts only: rate 0
    // The exhaust, low at the back, pointing its emitter's up axis backwards.
    flame_ = emitter(
        e, car, "BoostFlame",
        {0.3f * spec.bodySize.x, spec.rideHeight + 0.15f, -0.5f * spec.bodySize.z - 0.1f}, 41);
    flame_->gameObject().transform().setLocalRotation(
        glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
    flame_->lifetime = 0.16f;
    flame_->startSpeed = 7.0f;
    flame_->spread = 8;
    flame_->startSize = 0.5f;
    flame_->endSize = 0.12f;
    flame_->startColor = {1.0f, 0.85f, 0.4f, 0.95f};
    flame_->endColor = {1.0f, 0.3f, 0.05f, 0};
    flame_->gravity = {0, 0, 0};
    flame_->maxParticles = 30;
}

void CarEffects::update(const CarMotion& m) {
    auto drive = [](ParticleSystem* p, float rate) {
        if (!p) return;
        p->rate = rate;
        if (rate > 0 && !p->isPlaying()) p->play();
        if (rate <= 0 && p->isPlaying()) p->stop();
    };
    const float dust =
        m.grounded && m.speed > kDustSpeed ? std::min(36.0f, (m.speed - kDustSpeed) * 1.8f) : 0;
    const float smoke =
        m.grounded && m.slip > kSmokeSlip && m.speed > 3 ? 10 + 30 * (m.slip - kSmokeSlip) : 0;
    for (int side = 0; side < 2; ++side) {
        drive(dust_[side], smoke > 0 ? 0 : dust);  // smoke hides dust where the tyres slide
        drive(smoke_[side], smoke);
    }
    if (sparks_ && m.impact > 0)
        sparks_->emit(std::min(kSparksPerKnock * 2, int(kSparksPerKnock * m.impact / 4)));
    drive(flame_, m.boost ? 90.0f : 0.0f);
}

}  // namespace qv
