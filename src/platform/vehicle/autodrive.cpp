/*
 * At the end of a frame, looks up the object with the player's tag, finds the car on or around it
 * and gives that car an AIDriver with a path. The car is then kept in driven_, so a car is set up
 * once, while a different car under the tag is set up afresh. A frame that finds no path leaves
 * driven_ alone, so the next one tries again.
 */
#include "platform/vehicle/autodrive.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

namespace {

class AutodriveSystem : public EngineSystem {
public:
    explicit AutodriveSystem(Engine& e) : engine_(e) {}

    void endFrame() override {
        if (VehicleSettings::playerTag.empty()) return;
        GameObject* tagged = engine_.findWithTag(VehicleSettings::playerTag);
        if (!tagged) return;
        CarController* car = tagged->getComponentInParent<CarController>();
        if (!car) car = tagged->getComponentInChildren<CarController>();
        if (!car || car == driven_.get()) return;
        std::vector<Ref<GameObject>> path = findPath(car->gameObject());
        if (path.empty()) {
            if (!warned_) log::error("autodrive: no \"Waypoints\" object and no opponent path");
            warned_ = true;
            return;
        }
        AIDriver* ai = car->gameObject().getComponent<AIDriver>();
        if (!ai) ai = car->gameObject().addComponent<AIDriver>();
        // An enabled AIDriver on the car also makes CarController stop reading the player's input.
        ai->setEnabled(true);
        ai->setWaypoints(std::move(path));
        setCleanRunPace(*ai);
        driven_.reset(car);
        log::infof("autodrive: driving '{}' along {} waypoints", car->gameObject().name(),
                   ai->waypoints.size());
    }

private:
    std::vector<Ref<GameObject>> findPath(const GameObject& player) const {
        std::vector<Ref<GameObject>> path;
        if (GameObject* list = engine_.find("Waypoints")) {
            for (Transform* c : list->transform().children()) path.emplace_back(&c->gameObject());
            if (!path.empty()) return path;
        }
        // The player's own driver is skipped and empty references are dropped; the first other
        // driver with a waypoint left supplies the path.
        for (AIDriver* other : engine_.findObjectsOfType<AIDriver>()) {
            if (&other->gameObject() == &player) continue;
            for (const auto& w : other->waypoints)
                if (w) path.push_back(w);
            if (!path.empty()) return path;
        }
        return path;
    }

    Engine& engine_;
    Ref<CarController> driven_;
    bool warned_ = false;
};

}  // namespace

// Replaces the AIDriver defaults of 22, 9 and 14 m/s.
void setCleanRunPace(AIDriver& driver) {
    driver.cruiseSpeed = 30.0f;
    driver.cornerSpeed = 13.0f;
    driver.jumpSpeed = 19.0f;
}

void installAutodrive(Engine& engine) {
    // A second call adds nothing, so one system at most drives the car.
    if (engine.system<AutodriveSystem>()) return;
    engine.addSystem(std::make_unique<AutodriveSystem>(engine));
}

}  // namespace qv
