/*
 * Plays a saved run back as a see-through car. load() reads and accepts the track, buildLook()
 * makes child objects for body, detail and wheels, and lateUpdate() then moves the parent, which
 * carries them along. The place on the track comes from the recorder's count of physics steps and
 * not from a clock, so the ghost stands still while no steps are recorded.
 */
#include "level/replay/race_ghost.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "game_data/car_catalog.h"
#include "level/course/car_model.h"
#include "level/replay/race_recorder.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"

namespace qv {

bool RaceGhost::load(const std::string& path, std::uint64_t dataHash) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    GhostTrack t;
    if (!ghostFromJson(text.str(), t, error)) {
        log::warningf("ghost '{}': {}", path, error);
        return false;
    }
    // A track of other course data or without poses is refused without a warning, and track_ keeps
    // what it had.
    if (t.dataHash != dataHash || t.positions.empty()) return false;
    track_ = std::move(t);
    buildLook();
    // Takes up the pose for the current step at once, without waiting for the next update.
    lateUpdate();
    return true;
}

void RaceGhost::buildLook() {
    const CarSpec* spec = carSpec(track_.car);
    // A car number the catalogue does not know falls back to the look of car 1.
    if (!spec) spec = carSpec(1);
    std::string error;
    const auto model = carModel(spec->style, spec->wheelRadius, error);
    if (!model) return;
    Engine& e = engine();
    auto add = [&](const char* name, std::shared_ptr<Mesh> mesh, glm::vec4 colour, glm::vec3 at) {
        GameObject* o = e.createObject(name, &gameObject());
        auto* f = o->addComponent<MeshFilter>();
        f->shape = "";
        f->setMesh(std::move(mesh));
        auto* r = o->addComponent<MeshRenderer>();
        std::string err;
        r->sharedMaterial = Assets::load<Material>("course_car_paint", err);
        r->color = colour;
        o->transform().setLocalPosition(at);
        parts_.emplace_back(r);
    };
    // Pale blue and see-through: reads as "not a real car" in any light.
    const glm::vec4 body(0.55f, 0.8f, 1.0f, kOpacity), wheel(0.35f, 0.5f, 0.65f, kOpacity);
    add("GhostBody", model->paint, body, glm::vec3(0));
    add("GhostDetail", model->detail, body, glm::vec3(0));
    for (int i = 0; i < 4; ++i) {
        // Even wheels sit at negative x and odd ones at positive x; 0 and 1 lie at positive z, 2
        // and 3 at negative z.
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * spec->trackWidth;
        const float z = (i < 2 ? 0.5f : -0.5f) * spec->wheelBase;
        add("GhostWheel", model->wheel, wheel, glm::vec3(x, 0, z));
    }
}

void RaceGhost::lateUpdate() {
    const auto* recorder = engine().system<RaceRecorder>();
    if (!recorder || track_.positions.empty()) return;
    // The poses were taken after steps 1, 1 + k, 1 + 2k, ... of the recorded run.
    const double at = double(std::max(0L, recorder->steps() - 1)) / GhostTrack::kStepsPerPose;
    // After 8 recorded steps, at is 7 / 5 = 1.4, so the car is drawn 0.4 of the way from pose 1 to
    // pose 2. Past the end both indices stay on the last pose and the ghost waits there.
    const std::size_t last = track_.positions.size() - 1;
    const std::size_t i = std::min(last, std::size_t(at));
    const std::size_t j = std::min(last, i + 1);
    const float f = i == j ? 0.0f : float(at - double(i));
    transform().setPosition(glm::mix(track_.positions[i], track_.positions[j], f));
    transform().setRotation(glm::slerp(track_.rotations[i], track_.rotations[j], f));
    fadeNearPlayer();
}

// Full strength from 10 m away, down to a faint outline where the two cars overlap (the start
// grid, a close race).
void RaceGhost::fadeNearPlayer() {
    const GameObject* car = player.get();
    const float d = car ? glm::distance(car->transform().position(), transform().position()) : 1e9f;
    // At 6 m the factor is (6 - 2) / 8 = 0.5, an alpha of 0.19; from 4 m inwards it stays at 0.25.
    // Without a player car the huge distance gives full strength.
    const float alpha = kOpacity * std::clamp((d - 2.0f) / 8.0f, 0.25f, 1.0f);
    for (const auto& part : parts_)
        if (MeshRenderer* r = part.get()) r->color.a = alpha;
}

}  // namespace qv
