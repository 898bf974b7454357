#include "level/course/car_body.h"

#include <algorithm>

#include "game_data/car_catalog.h"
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

    auto body = std::make_shared<Mesh>();
    meshgen::addBox(*body, {0, bodyY, 0}, spec->bodySize);
    // A bumper line and a bonnet scoop keep the silhouettes apart.
    if (std::string(spec->style) == "muscle")
        meshgen::addBox(*body, {0, bodyY + spec->bodySize.y * 0.55f, spec->bodySize.z * 0.25f},
                        {0.6f, 0.15f, 1.0f});
    if (std::string(spec->style) == "pickup")
        meshgen::addBox(*body, {0, bodyY + spec->bodySize.y * 0.5f + 0.2f, -spec->bodySize.z * 0.3f},
                        {spec->bodySize.x, 0.4f, 0.1f});
    if (std::string(spec->style) == "sports")
        meshgen::addBox(*body, {0, bodyY + spec->bodySize.y * 0.5f + 0.35f, -spec->bodySize.z * 0.47f},
                        {spec->bodySize.x * 0.9f, 0.08f, 0.35f});
    auto cabin = std::make_shared<Mesh>();
    meshgen::addBox(*cabin,
                    {0, bodyY + spec->bodySize.y * 0.5f + spec->cabinSize.y * 0.5f, spec->cabinOffset},
                    spec->cabinSize);
    auto trim = std::make_shared<Mesh>();
    for (float side : {-1.0f, 1.0f})
        meshgen::addBox(*trim, {side * spec->bodySize.x * 0.35f, bodyY, spec->bodySize.z * 0.5f},
                        {0.3f, 0.15f, 0.05f});
    if (std::string(spec->style) == "buggy") {  // roll cage instead of a closed cabin
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f})
                meshgen::addBox(*trim, {sx * 0.55f, bodyY + 0.7f, sz * 0.55f + spec->cabinOffset},
                                {0.08f, 1.0f, 0.08f});
    }
    Engine& e = engine();
    GameObject* visual = e.createObject("Visual", &gameObject());
    part(e, visual, "Body", body, "course_car_paint", colour);
    part(e, visual, "Cabin", cabin, "course_car_glass", glm::vec4(0.15f, 0.2f, 0.25f, 1));
    part(e, visual, "Lights", trim, "course_car_light", glm::vec4(1, 0.95f, 0.8f, 1));
    for (int i = 0; i < 4; ++i) {
        auto wheel = std::make_shared<Mesh>();
        // A cylinder on its side: axis along x.
        Mesh tyre;
        meshgen::addCylinder(tyre, {0, -0.15f, 0}, spec->wheelRadius, 0.3f, 10);
        const glm::quat toSide = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
        for (auto v : tyre.vertices) {
            v.position = toSide * v.position;
            v.normal = toSide * v.normal;
            wheel->vertices.push_back(v);
        }
        wheel->changed();
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * spec->trackWidth;
        const float z = (i < 2 ? 0.5f : -0.5f) * spec->wheelBase;
        GameObject* w = part(e, visual, i < 2 ? "FrontWheel" : "RearWheel", wheel, "course_tyre",
                             glm::vec4(0.12f, 0.12f, 0.12f, 1));
        w->transform().setLocalPosition({x, 0, z});
        wheels_.push_back(w);
    }

    if (auto* box = gameObject().getComponent<BoxCollider>()) {
        box->size = glm::vec3(spec->bodySize.x, spec->bodySize.y + spec->cabinSize.y, spec->bodySize.z);
        box->center = glm::vec3(0, bodyY + spec->cabinSize.y * 0.5f, 0);
        box->markShapeChanged();
    }
    if (!applyHandling) return;
    if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->mass = spec->mass;
    if (auto* car = gameObject().getComponent<CarController>()) {
        car->topSpeed = spec->topSpeed;
        car->maxEngineForce = spec->engineForce;
        car->frictionSlip = spec->grip;
        car->rearFrictionSlip = spec->grip * 0.95f;
        car->maxSteerAngle = spec->steerAngle;
        car->wheelRadius = spec->wheelRadius;
        car->trackWidth = spec->trackWidth;
        car->wheelBase = spec->wheelBase;
        car->suspensionStiffness = spec->suspensionStiffness;
        // Suspension rays start inside the body, so a hard landing never leaves them under the road.
        car->axleHeight = spec->wheelRadius + 0.15f;
        if (car->started()) log::errorf("car '{}': CarBody must come before CarController", gameObject().name());
    }
}

void CarBody::update() {
    EngineSound* sound = sound_.get(*this);
    CarController* car = car_.get(*this);
    if (!sound || !car) return;
    sound->speed = car->speed();
    sound->throttle = std::clamp(std::abs(car->throttle), 0.0f, 1.0f);
    sound->grounded = car->wheelsOnGround() > 0;
    if (Rigidbody* rb = car->body()) {
        const glm::vec3 local = transform().inverseTransformDirection(rb->velocity());
        const float along = std::max(2.0f, std::abs(local.z));
        sound->slip = std::clamp(std::abs(local.x) / along * 2.0f, 0.0f, 1.0f);
    }
    // The boost flag is shared by every car; only the driven one is being pushed.
    sound->boost = BoostReceiver::noise == 1 && gameObject().compareTag("Player");
}

void CarBody::lateUpdate() {
    CarController* car = car_.get(*this);
    if (!car) return;
    const glm::vec3 origin = transform().position();
    for (int i = 0; i < int(wheels_.size()); ++i) {
        const glm::vec3 p = car->wheelPosition(i);
        if (p == origin) continue;  // no vehicle yet (held or inactive): keep the rest pose
        wheels_[std::size_t(i)]->transform().setPosition(p);
        wheels_[std::size_t(i)]->transform().setRotation(car->wheelRotation(i));
    }
}

}  // namespace qv
