#include "level/course/car_body.h"

#include <algorithm>

#include "game_data/car_catalog.h"
#include "game_data/saved_data.h"
#include "level/course/car_effects.h"
#include "level/course/car_model.h"
#include "level/course/course_mesh.h"
#include "level/zones/boost_receiver.h"
#include "platform/audio/engine_sound.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/car_controller.h"
#include "platform/window/rumble.h"

namespace qv {

void CarBody::describe(ClassInfo<CarBody>& c) {
    c.field("style", &CarBody::style)
        .field("paint", &CarBody::paint)
        .field("applyHandling", &CarBody::applyHandling);
}

namespace {
GameObject* part(Engine& e, GameObject* parent, const char* name, std::shared_ptr<Mesh> mesh,
                 const char* material, glm::vec4 color) {
    GameObject* o = e.createObject(name, parent);
    auto* f = o->addComponent<MeshFilter>();
    f->shape = "";
    f->setMesh(std::move(mesh));
    auto* r = o->addComponent<MeshRenderer>();
    std::string err;
    r->sharedMaterial = Assets::load<Material>(material, err);
    r->color = color;
    return o;
}
}  // namespace

void CarBody::awake() {
    if (built_) return;
    built_ = true;
    const CarSpec* spec = carSpecByStyle(style);
    if (!spec) {
        log::errorf("car '{}': unknown style '{}'", gameObject().name(), style);
        return;
    }
    const glm::vec4 colour = paint.a > 0 ? paint : spec->paint;
    const float bodyY = spec->rideHeight + spec->bodySize.y * 0.5f;

    std::string error;
    std::shared_ptr<const CarModel> model = carModel(spec->style, spec->wheelRadius, error);
    Engine& e = engine();
    GameObject* visual = e.createObject("Visual", &gameObject());
    if (!model) {
        // Still drivable and visible: a plain block the size of the collider.
        log::errorf("car '{}': {}", gameObject().name(), error);
        auto block = std::make_shared<Mesh>();
        meshgen::addBox(*block, {0, bodyY, 0}, spec->bodySize);
        part(e, visual, "Body", block, "course_car_paint", colour);
    } else {
        part(e, visual, "Body", model->paint, "course_car_paint", colour);
        part(e, visual, "Details", model->detail, "course_car_detail", glm::vec4(1));
    }
    for (int i = 0; i < 4; ++i) {
        std::shared_ptr<Mesh> wheel = model ? model->wheel : std::make_shared<Mesh>();
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * spec->trackWidth;
        const float z = (i < 2 ? 0.5f : -0.5f) * spec->wheelBase;
        GameObject* w = part(e, visual, i < 2 ? "FrontWheel" : "RearWheel", wheel,
                             "course_car_detail", glm::vec4(1));
        w->transform().setLocalPosition({x, 0, z});
        wheels_.push_back(w);
    }

    if (auto* box = gameObject().getComponent<BoxCollider>()) {
        box->size =
            glm::vec3(spec->bodySize.x, spec->bodySize.y + spec->cabinSize.y, spec->bodySize.z);
        box->center = glm::vec3(0, bodyY + spec->cabinSize.y * 0.5f, 0);
        box->markShapeChanged();
    }
    if (!applyHandling) return;
    // Dust, smoke, sparks and flame only where the car drives (not on the garage's turntable).
    effects_ = std::make_unique<CarEffects>();
    effects_->build(e, gameObject(), *spec);
    if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->mass = spec->mass;
    if (auto* car = gameObject().getComponent<CarController>()) {
        car->topSpeed = spec->topSpeed;
        car->maxEngineForce = spec->engineForce;
        car->frictionSlip = spec->grip;
        // A little more grip at the back: the car turns in without the tail stepping out.
        car->rearFrictionSlip = spec->grip * 1.02f;
        car->maxSteerAngle = spec->steerAngle;
        car->wheelRadius = spec->wheelRadius;
        car->trackWidth = spec->trackWidth;
        car->wheelBase = spec->wheelBase;
        car->suspensionStiffness = spec->suspensionStiffness;
        // Suspension rays start inside the body, so a hard landing never leaves them under the
        // road.
        car->axleHeight = spec->wheelRadius + 0.15f;
        if (car->started())
            log::errorf("car '{}': CarBody must come before CarController", gameObject().name());
    }
}

CarMotion CarBody::readMotion(CarController& car) {
    CarMotion m;
    m.speed = car.speed();
    m.grounded = car.wheelsOnGround() > 0;
    m.dt = float(engine().deltaTime());
    const glm::vec3 origin = transform().position();
    for (int w = 0; w < 2; ++w) {
        // Wheels 2 and 3 are the rear pair; the origin means no vehicle yet.
        const glm::vec3 hub = car.wheelPosition(2 + w);
        m.wheelsKnown = hub != origin;
        m.rearContacts[w] = hub - transform().up() * car.wheelRadius;
    }
    if (Rigidbody* rb = car.body()) {
        const glm::vec3 velocity = rb->velocity();
        const glm::vec3 local = transform().inverseTransformDirection(velocity);
        const float along = std::max(2.0f, std::abs(local.z));
        m.slip = std::clamp(std::abs(local.x) / along * 2.0f, 0.0f, 1.0f);
        // A knock is speed lost along the ground in one frame, far beyond any brake or turn: a
        // rail, a prop or another car. A held car, a frame that lands and a car put back
        // somewhere else (a reset) are no knocks.
        const glm::vec3 position = transform().position();
        const bool moved = glm::distance(position, lastPosition_) > 5.0f;
        // A push (a boost pad) gains speed; a knock never does.
        const bool gained = glm::length(velocity) > glm::length(lastVelocity_) + 0.2f;
        if (!rb->isKinematic() && !moved && !gained && m.grounded && lastGrounded_ &&
            engine().deltaTime() > 0) {
            const glm::vec3 lost = velocity - lastVelocity_;
            m.impact = glm::length(glm::vec2(lost.x, lost.z));
        }
        lastVelocity_ = velocity;
        lastPosition_ = position;
    }
    // Time held still (the countdown) is no time in the air.
    const Rigidbody* body = car.body();
    const bool free = body && !body->isKinematic();
    if (free && m.grounded && !lastGrounded_) m.landing = airborne_;
    airborne_ = m.grounded || !free ? 0.0f : airborne_ + m.dt;
    lastGrounded_ = m.grounded;
    // The boost flag is shared by every car; only the driven one is being pushed.
    m.boost = BoostReceiver::noise == 1 && gameObject().compareTag("Player");
    return m;
}

void CarBody::update() {
    CarController* car = car_.get(*this);
    if (!car) return;
    const CarMotion m = readMotion(*car);
    if (effects_) effects_->update(m);
    if (EngineSound* sound = sound_.get(*this)) {
        sound->speed = m.speed;
        sound->throttle = std::clamp(std::abs(car->throttle), 0.0f, 1.0f);
        sound->grounded = m.grounded;
        sound->slip = m.slip;
        sound->impact = m.impact >= EngineSound::kMinImpact ? m.impact : 0;
        sound->boost = m.boost;
    }
    if (gameObject().compareTag(tags::kPlayer)) feel(m);
}

void CarBody::feel(const CarMotion& m) {
    Rumble* pad = engine().service<Rumble>();
    if (!pad) return;
    // A real jump thumps the low motor by its height; a knock buzzes the high one.
    if (m.landing >= kRumbleAirTime)
        pad->pulse(std::clamp(m.landing / 1.5f, 0.35f, 1.0f), 0.2f, 180);
    if (m.impact >= kRumbleImpact) pad->pulse(0.3f, std::clamp(m.impact / 10.0f, 0.4f, 1.0f), 120);
}

void CarBody::lateUpdate() {
    CarController* car = car_.get(*this);
    if (!car) return;
    const glm::vec3 origin = transform().position();
    glm::vec3 p[4];
    glm::quat q[4];
    // No vehicle yet (held or inactive): keep the rest pose.
    const int n = car->wheelPoses(std::min(int(wheels_.size()), 4), p, q);
    for (int i = 0; i < n; ++i) {
        if (p[i] == origin) continue;
        wheels_[std::size_t(i)]->transform().setPosition(p[i]);
        wheels_[std::size_t(i)]->transform().setRotation(q[i]);
    }
}

}  // namespace qv
