#pragma once
// The sounds one car makes: engine loop, tyre skid, landing thump, knocks and scrapes against
// rails and other cars, and boost whoosh. The engine revs with the throttle even while the car is
// held (on the grid during the countdown) and rises with speed once it moves. The car's
// vehicle code (or a small adapter on the car) writes the plain fields below every frame; this
// component knows nothing about physics. Opponents' cars are spatial, so they are heard in 3D.
#include "platform/audio/audio.h"
#include "platform/core/ref.h"

namespace qv {

class EngineSound : public Behaviour {
public:
    // Written by the car every frame.
    float speed = 0;     // m/s along the road
    float throttle = 0;  // 0..1
    float slip = 0;      // 0..1: how hard the tyres slide sideways
    bool grounded = true;
    bool boost = false;  // a boost push is on
    float impact = 0;    // m/s of sideways or forward speed lost to a knock this frame

    // Tuning, from scene data.
    float topSpeed = 60;  // the pitch reaches topPitch here
    float idlePitch = 0.7f;
    float topPitch = 2.4f;
    float idleVolume = 0.35f;
    float fullVolume = 1.0f;
    float volume = 1.0f;  // scales every sound of this car
    bool spatial = true;
    // Empty clips fall back to the sound assets "engine", "skid", "thump", "whoosh", "scrape".
    Asset<AudioClip> engineClip, skidClip, landClip, boostClip, scrapeClip;
    static constexpr float kMinImpact = 1.5f;  // m/s: softer touches make no sound

    float enginePitch() const;
    // Free revs 0..1: follow the throttle, up quickly and down a little slower.
    float revs() const { return revs_; }
    float engineVolume() const;
    // Skid loudness for the current slip; 0 while airborne or gripping.
    float skidVolume() const;

    AudioSource* engineSource() const { return engine_.get(); }
    AudioSource* skidSource() const { return skid_.get(); }

    void awake() override;
    void start() override;
    void update() override;
    static void describe(ClassInfo<EngineSound>& c);

private:
    void loadClips();
    AudioSource* addLoop(const Asset<AudioClip>& clip);
    Ref<AudioSource> engine_, skid_;
    float airTime_ = 0;
    float revs_ = 0;
    float sinceKnock_ = 1;
    bool wasGrounded_ = true;
    bool wasBoost_ = false;
    bool skidding_ = false;
};

}  // namespace qv
