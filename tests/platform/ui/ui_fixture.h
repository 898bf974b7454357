#pragma once
// Small UI scenes built in code, and an input source that plays mouse and touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_system.h"

namespace qv::test {

class PointerScript : public InputSource {
public:
    glm::vec2 mouse{0};
    bool mouseDown = false;
    std::vector<Touch> touches;
    std::unordered_map<std::string, float> axes;
    std::vector<std::string> keys, keysUp;  // pressed for one frame, then released
    void poll(Input& in) override {
        for (const auto& k : keysUp) in.setKey(k, false);
        keysUp.clear();
        for (const auto& k : keys) in.setKey(k, true), keysUp.push_back(k);
        keys.clear();
        in.setPointer(mouse, mouseDown);
        in.setTouches(touches);
        for (auto& [n, v] : axes) in.setAxis(n, v);
        // An ended touch is reported once.
        touches.erase(std::remove_if(touches.begin(), touches.end(),
                                     [](const Touch& t) { return t.phase == Touch::Phase::Ended; }),
                      touches.end());
    }
    void touch(int id, glm::vec2 p, Touch::Phase ph) {
        for (Touch& t : touches)
            if (t.id == id) {
                t.position = p;
                t.phase = ph;
                return;
            }
        touches.push_back(Touch{id, p, ph});
    }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        registerUiTypes(Registry::get());
        auto src = std::make_unique<PointerScript>();
        input = src.get();
        EngineConfig cfg;
        cfg.input = std::move(src);
        engine = std::make_unique<Engine>(std::move(cfg));
        ui = engine->addSystem(std::make_unique<UISystem>(*engine));
        canvasObj = engine->createObject("Canvas");
        canvas = canvasObj->addComponent<Canvas>();
    }

    // An element with a rectangle placed by its top-left corner in canvas units.
    GameObject* element(const std::string& name, GameObject* parent, glm::vec2 topLeft,
                        glm::vec2 size, bool withImage = true) {
        GameObject* o = engine->createObject(name, parent ? parent : canvasObj);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = glm::vec2(0);
        rt->pivot = glm::vec2(0);
        rt->anchoredPosition = topLeft;
        rt->sizeDelta = size;
        if (withImage) o->addComponent<Image>();
        return o;
    }
    Button* button(const std::string& name, GameObject* parent, glm::vec2 topLeft, glm::vec2 size,
                   std::vector<std::string>* log = nullptr) {
        Button* b = element(name, parent, topLeft, size)->addComponent<Button>();
        if (log) b->addListener([log, name] { log->push_back(name); });
        return b;
    }

    // Mouse press and release at two points, one frame each.
    void mouseClick(glm::vec2 down, glm::vec2 up) {
        input->mouse = down;
        input->mouseDown = true;
        engine->frame();
        input->mouse = up;
        input->mouseDown = false;
        engine->frame();
    }
    void mouseClick(glm::vec2 at) { mouseClick(at, at); }
    // A key press of one frame, then a frame with it released.
    void press(const std::string& key) {
        input->keys.push_back(key);
        engine->frame();
        engine->frame();
    }

    std::unique_ptr<Engine> engine;
    PointerScript* input = nullptr;
    UISystem* ui = nullptr;
    GameObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
};

// Builds a scene from JSON text into the engine; fails the test on a parse error.
inline std::vector<GameObject*> buildFromJson(Engine& engine, const std::string& text) {
    std::string error;
    auto spec = parseSceneJson(nlohmann::json::parse(text), "test.json", "test", error);
    EXPECT_TRUE(spec) << error;
    if (!spec) return {};
    return buildScene(engine, *spec);
}

}  // namespace qv::test
