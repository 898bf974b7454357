#include "app/ui_install.h"

#include <fmt/format.h>

#include <memory>

#include "app/runner.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drive_controls.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

namespace {

// The script's click step: the same checks a player's finger meets. The tap is queued and runs
// through the UI's routing in the next frame, so a panel drawn over the button takes it.
bool clickByPath(Engine& engine, const std::string& path, std::string& error) {
    UISystem* ui = engine.system<UISystem>();
    if (!ui) {
        error = "clicking needs the UI";
        return false;
    }
    GameObject* o = engine.find(path, true);
    if (!o) {
        error = "no object '" + path + "'";
        return false;
    }
    if (!o->activeInHierarchy()) {
        error = "button '" + path + "' is not active";
        return false;
    }
    Button* b = o->getComponent<Button>();
    RectTransform* rt = o->getComponent<RectTransform>();
    if (!b || !rt) {
        error = "object '" + path + "' is not a button";
        return false;
    }
    if (!b->isActiveAndEnabled()) {
        error = "button '" + path + "' is disabled";
        return false;
    }
    if (!b->interactable) {
        error = "button '" + path + "' is not interactable";
        return false;
    }
    // A canvas switched off hides its whole view, though every object in it is still active.
    for (const GameObject* up = o; up;
         up = up->transform().parent() ? &up->transform().parent()->gameObject() : nullptr)
        if (const Canvas* c = up->getComponent<Canvas>(); c && !c->enabled()) {
            error = "button '" + path + "' is in a hidden view (canvas '" + up->path() +
                    "' is switched off)";
            return false;
        }
    ui->layout();
    const Rect& rect = rt->screenRect();
    const glm::vec2 centre = rect.center();
    if (rect.size.x <= 0 || rect.size.y <= 0) {
        error = "button '" + path + "' has no size on screen (its view is collapsed)";
        return false;
    }
    const glm::vec2 screen = ui->screenSize();
    if (!Rect{{0, 0}, screen}.contains(centre)) {
        error = fmt::format(
            "button '{}' is off screen (its centre is at {:.0f}, {:.0f} on a "
            "{:.0f}x{:.0f} screen)",
            path, centre.x, centre.y, screen.x, screen.y);
        return false;
    }
    Component* reached = nullptr;
    ui->handlerAt(centre, &reached);
    if (reached != b) {
        const Graphic* top = ui->hitTest(centre);
        error = "button '" + path + "' is covered at its centre by '" +
                (top ? top->gameObject().path() : std::string("nothing it can be hit through")) +
                "'";
        if (!top) error = "button '" + path + "' cannot be hit at its centre (no raycast target)";
        return false;
    }
    ui->queueTap(centre);
    return true;
}

}  // namespace

void installUi(Engine& engine) {
    if (!engine.system<UISystem>()) engine.addSystem(std::make_unique<UISystem>(engine));
    runnerHooks().click = clickByPath;
    // The player's cars steer from the on-screen wheel or the tilt while their setting is on;
    // a mapper provided earlier (a test's, say) is kept.
    if (!engine.service<VehicleInput>()) {
        auto mapper = std::make_shared<DefaultVehicleInput>();
        mapper->setWheel(std::make_shared<WheelSteering>(engine));
        mapper->setTilt(std::make_shared<TiltSteering>(engine));
        engine.provide<VehicleInput>(mapper);
    }
}

}  // namespace qv
