/*
 * Turns one frame of car motion into particle rates, spark bursts and a strip of fading tyre
 * marks. Building creates silent emitters under the car plus one parentless object for the marks.
 * Each update then sets the emitter rates from the motion it is given, and last of all ages, lays
 * and redraws the marks. Emitters are kept as raw pointers into the scene, while the mark mesh is
 * shared with its mesh filter, so rewriting its vertices changes what is drawn.
 */
#include "level/course/car_effects.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "game_data/car_catalog.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace qv {

namespace {

// The emitter starts silent with rate 0; the caller sets its look, and a later update gives it a
// rate or a burst.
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
    // Heights are measured from the wheel centres, so the road lies one wheel radius below: a
    // radius of 0.35 gives -0.30, and puffs start at -0.05.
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
    // Started here because update only calls emit on the sparks and never play.
    sparks_->play();  // bursts only: rate 0
    // The exhaust, low at the back, pointing its emitter's up axis backwards.
    flame_ = emitter(
        e, car, "BoostFlame",
        {0.3f * spec.bodySize.x, spec.rideHeight + 0.15f, -0.5f * spec.bodySize.z - 0.1f}, 41);
    // Turning -90 degrees about x takes the up axis (0, 1, 0) to (0, 0, -1), the car's rear.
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
    // Marks stay where they were laid: a world object of their own, hidden while there are none.
    skidMesh_ = std::make_shared<Mesh>();
    skidObject_ = e.createObject("SkidMarks");
    auto* f = skidObject_->addComponent<MeshFilter>();
    f->shape = "";
    f->setMesh(skidMesh_);
    auto* r = skidObject_->addComponent<MeshRenderer>();
    std::string err;
    r->sharedMaterial = Assets::load<Material>("course_tyre", err);
    r->color = {0.05f, 0.05f, 0.05f, 1};
    skidObject_->setActive(false);
}

void CarEffects::updateSkids(const CarMotion& m) {
    for (SkidMark& k : marks_) k.age += m.dt;
    const std::size_t before = marks_.size();
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                [](const SkidMark& k) { return k.age >= kSkidLife; }),
                 marks_.end());
    // Width depends on age, so live marks need a redraw whenever time passes. When the last one
    // expires the size differs, which lets the code below empty the mesh and hide the object.
    bool changed = marks_.size() != before || (!marks_.empty() && m.dt > 0);
    const bool sliding = m.wheelsKnown && m.grounded && m.slip > kSmokeSlip && m.speed > 3;
    for (int w = 0; w < 2; ++w) {
        if (!sliding) {
            // Ends the strip, so the next slide starts afresh instead of joining to this one
            // across the gap.
            laying_[w] = false;
            continue;
        }
        const glm::vec3 at = m.rearContacts[w] + glm::vec3(0, 0.03f, 0);
        if (!laying_[w]) {
            laying_[w] = true;
            lastContact_[w] = at;
        } else if (glm::distance(at, lastContact_[w]) >= kSkidStep) {
            // Marks are appended in order and age together, so the front one is the oldest. The
            // limit covers both wheels.
            if (marks_.size() >= kMaxSkidMarks) marks_.erase(marks_.begin());
            marks_.push_back({lastContact_[w], at, 0});
            lastContact_[w] = at;
            changed = true;
        }
    }
    if (!changed) return;
    skidMesh_->vertices.clear();
    for (const SkidMark& k : marks_) {
        glm::vec3 along = k.to - k.from;
        along.y = 0;
        // Normalising a zero-length direction would give NaN vertices.
        if (glm::length(along) < 1e-3f) continue;
        // Half the width to either side: 0.14 m when fresh, 0.07 m after 3 of the 6 seconds.
        const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), along)) *
                               (0.5f * kSkidWidth * (1.0f - k.age / kSkidLife));
        skidMesh_->addQuad(k.from - side, k.from + side, k.to + side, k.to - side,
                           glm::vec3(0, 1, 0));
    }
    skidMesh_->changed();
    const bool any = !marks_.empty();
    if (skidObject_->activeSelf() != any) skidObject_->setActive(any);
}

void CarEffects::update(const CarMotion& m) {
    auto drive = [](ParticleSystem* p, float rate) {
        if (!p) return;
        p->rate = rate;
        if (rate > 0 && !p->isPlaying()) p->play();
        if (rate <= 0 && p->isPlaying()) p->stop();
    };
    // Dust begins above 8 m/s; 18 m/s gives a rate of 18, and the cap of 36 is reached at 28 m/s.
    const float dust =
        m.grounded && m.speed > kDustSpeed ? std::min(36.0f, (m.speed - kDustSpeed) * 1.8f) : 0;
    const float smoke =
        m.grounded && m.slip > kSmokeSlip && m.speed > 3 ? 10 + 30 * (m.slip - kSmokeSlip) : 0;
    for (int side = 0; side < 2; ++side) {
        drive(dust_[side], smoke > 0 ? 0 : dust);  // smoke hides dust where the tyres slide
        drive(smoke_[side], smoke);
    }
    // A loss of 4 m/s gives 14 sparks. Truncation to int drops losses under about 0.29 m/s, so
    // ordinary slowing throws none.
    if (sparks_ && m.impact > 0)
        // Capped before it becomes a count: a knock of any size gives at most two bursts.
        sparks_->emit(int(std::min(float(kSparksPerKnock * 2), kSparksPerKnock * m.impact / 4)));
    drive(flame_, m.boost ? 90.0f : 0.0f);
    if (skidMesh_) updateSkids(m);
}

}  // namespace qv
