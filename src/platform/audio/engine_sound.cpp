#include "platform/audio/engine_sound.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"

namespace qv {

namespace {

constexpr float kSkidThreshold = 0.15f;          // below this the tyres grip
constexpr float kMinAirTime = 0.25f;             // shorter hops land without a thump
constexpr float kRevUp = 2.5f, kRevDown = 1.2f;  // free revs per second
constexpr float kRevPitch = 0.4f;                // share of the pitch range free revs reach
constexpr float kFreeRevSpeed = 6.0f;            // m/s: from here on the wheels hold the revs
constexpr float kKnockGap = 0.15f;               // seconds: one knock sound per hit, not per frame

void loadDefault(Asset<AudioClip>& clip, const char* name) {
    if (clip) return;
    std::string ignored;  // a game without sound assets stays silent
    clip = Assets::load<AudioClip>(name, ignored);
}

}  // namespace

float EngineSound::enginePitch() const {
    const float r = topSpeed > 0 ? std::clamp(speed / topSpeed, 0.0f, 1.0f) : 0.0f;
    // A held or slow car revs freely with the throttle; moving, the road speed sets the note.
    const float freeRevs = kRevPitch * revs_ * std::clamp(1.0f - speed / kFreeRevSpeed, 0.0f, 1.0f);
    // The higher of the two sets the note, so road speed takes over as the free revs fade. With
    // default tuning, full revs and full throttle at 3 m/s, r is 0.05 and freeRevs 0.2, giving 0.7
    // + 1.7 * 0.2 + 0.08 = 1.12.
    const float rise = std::max(r, freeRevs);
    return idlePitch + (topPitch - idlePitch) * rise + 0.08f * std::clamp(throttle, 0.0f, 1.0f);
}

float EngineSound::engineVolume() const {
    const float r = topSpeed > 0 ? std::clamp(speed / topSpeed, 0.0f, 1.0f) : 0.0f;
    // Full throttle at half of topSpeed gives a load of 0.8, so with default tuning the loop plays
    // at 0.35 + 0.65 * 0.8 = 0.87.
    const float load = std::clamp(0.6f * throttle + 0.4f * r, 0.0f, 1.0f);
    return volume * (idleVolume + (fullVolume - idleVolume) * load);
}

float EngineSound::skidVolume() const {
    if (!grounded || slip <= kSkidThreshold) return 0;
    // Rises from silence at slip 0.15 to full at 0.65; a slip of 0.4 gives half of volume.
    return volume * std::clamp((slip - kSkidThreshold) / 0.5f, 0.0f, 1.0f);
}

AudioSource* EngineSound::addLoop(const Asset<AudioClip>& clip) {
    auto* s = gameObject().addComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->spatial = spatial;
    return s;
}

// The clips are made when the car wakes, as its scene loads, so that the first race frame does
// not synthesise them (the first car's five take about 10 ms); start() takes those still unset.
void EngineSound::awake() {
    loadClips();
}

void EngineSound::loadClips() {
    loadDefault(engineClip, "engine");
    loadDefault(skidClip, "skid");
    loadDefault(landClip, "thump");
    loadDefault(boostClip, "whoosh");
    loadDefault(scrapeClip, "scrape");
}

void EngineSound::start() {
    loadClips();
    engine_ = addLoop(engineClip);
    skid_ = addLoop(skidClip);
    engine_->pitch = enginePitch();
    engine_->volume = engineVolume();
    engine_->play();
    wasGrounded_ = grounded;
    wasBoost_ = boost;
}

void EngineSound::update() {
    const float dt = float(engine().deltaTime());
    // Squared, so a part throttle barely stirs the note and a full one makes the engine sing.
    const float pedal = std::clamp(std::abs(throttle), 0.0f, 1.0f);
    const float wanted = pedal * pedal;
    // Steps towards the wanted revs without overshooting: 0 to 1 takes 0.4 s, falling back about
    // 0.83 s.
    revs_ = wanted > revs_ ? std::min(wanted, revs_ + kRevUp * dt)
                           : std::max(wanted, revs_ - kRevDown * dt);
    sinceKnock_ += dt;
    if (AudioSource* e = engine_.get()) {
        e->pitch = enginePitch();
        e->volume = engineVolume();
        e->sync();
        if (!grounded) airTime_ += float(engine().deltaTime());
        // Must run before airTime_ is cleared below. One second in the air lands at 0.8 of volume.
        if (grounded && !wasGrounded_ && airTime_ >= kMinAirTime)
            e->playOneShot(landClip, std::clamp(0.4f + 0.4f * airTime_, 0.0f, 1.0f) * volume);
        if (grounded) airTime_ = 0;
        if (boost && !wasBoost_) e->playOneShot(boostClip, volume);
        // A 4 m/s knock plays at 0.5 of volume; one of 1.5 m/s is lifted from 0.19 to the 0.25
        // floor.
        if (impact >= kMinImpact && sinceKnock_ >= kKnockGap) {
            e->playOneShot(scrapeClip, std::clamp(impact / 8.0f, 0.25f, 1.0f) * volume);
            sinceKnock_ = 0;
        }
    }
    if (AudioSource* s = skid_.get()) {
        const float v = skidVolume();
        s->volume = v;
        // Only crossings start or stop the loop; calling play() each frame would restart the clip.
        if (v > 0 && !skidding_) s->play();
        if (v <= 0 && skidding_) s->stop();
        skidding_ = v > 0;
        s->sync();
    }
    wasGrounded_ = grounded;
    wasBoost_ = boost;
}

void EngineSound::describe(ClassInfo<EngineSound>& c) {
    c.field("speed", &EngineSound::speed)
        .field("throttle", &EngineSound::throttle)
        .field("slip", &EngineSound::slip)
        .field("grounded", &EngineSound::grounded)
        .field("boost", &EngineSound::boost)
        .field("impact", &EngineSound::impact)
        .field("topSpeed", &EngineSound::topSpeed)
        .field("idlePitch", &EngineSound::idlePitch)
        .field("topPitch", &EngineSound::topPitch)
        .field("idleVolume", &EngineSound::idleVolume)
        .field("fullVolume", &EngineSound::fullVolume)
        .field("volume", &EngineSound::volume)
        .field("spatial", &EngineSound::spatial)
        .field("engineClip", &EngineSound::engineClip)
        .field("skidClip", &EngineSound::skidClip)
        .field("landClip", &EngineSound::landClip)
        .field("boostClip", &EngineSound::boostClip)
        .field("scrapeClip", &EngineSound::scrapeClip);
}

}  // namespace qv
