// The UI's cost per frame for a race HUD: layout and pointer routing (with two fingers down),
// the draw list, and the renderer's primitives with real glyphs; and the same HUD in a level of
// thousands of other objects, which the UI should not have to look through.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drive_controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_primitives.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace qv;

class Fingers : public InputSource {
public:
    void poll(Input& in) override {
        in.setTouches({Touch{0, {1175, 635}, Touch::Phase::Stationary},
                       Touch{1, {95, 635}, Touch::Phase::Stationary}});
    }
};

GameObject* element(Engine& e, GameObject* parent, glm::vec2 at, glm::vec2 size) {
    GameObject* o = e.createObject("E", parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0);
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

// Scenery: no UI, but components of its own, as a course's props have.
class Prop : public Component {};
class PropShape : public Component {};

struct Hud {
    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    explicit Hud(int panels, int sceneryObjects = 0) {
        registerUiTypes(Registry::get());
        EngineConfig cfg;
        cfg.input = std::make_unique<Fingers>();
        engine = std::make_unique<Engine>(std::move(cfg));
        ui = engine->addSystem(std::make_unique<UISystem>(*engine));
        for (int i = 0; i < sceneryObjects; ++i) {
            GameObject* o = engine->createObject("Prop");
            o->addComponent<Prop>();
            o->addComponent<PropShape>();
        }
        GameObject* canvas = engine->createObject("HUD");
        canvas->addComponent<Canvas>();
        // Score, clock and stunt counter panels with labels, then the pause menu's buttons.
        for (int i = 0; i < panels; ++i) {
            GameObject* p = element(*engine, canvas,
                                    {20.0f + (i % 8) * 150.0f, 20.0f + (i / 8) * 60.0f}, {140, 50});
            p->addComponent<Image>()->cornerRadius = 8;
            if (i % 3 == 0) p->addComponent<Button>();
            GameObject* l = element(*engine, p, {0, 0}, {140, 50});
            l->addComponent<Text>()->text = "Score 12345";
        }
        const char* actions[] = {"steerLeft", "steerRight", "brake", "accelerate"};
        for (int i = 0; i < 4; ++i) {
            GameObject* d = element(*engine, canvas, {20.0f + i * 360.0f, 560}, {150, 150});
            d->addComponent<Image>();
            d->addComponent<DriveButton>()->action = actions[i];
        }
    }
};

void BM_UiFrame(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        hud.engine->frame();
        benchmark::DoNotOptimize(hud.ui->drawList());
    }
}
BENCHMARK(BM_UiFrame)->Arg(16)->Arg(64);

void BM_UiFrameAmongSceneObjects(benchmark::State& state) {
    Hud hud(16, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        hud.engine->frame();
        benchmark::DoNotOptimize(hud.ui->drawList());
    }
}
BENCHMARK(BM_UiFrameAmongSceneObjects)->Arg(0)->Arg(4000);

void BM_UiPrimitivesWithFont(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    std::string error;
    auto font = Font::loadDefault(error);
    if (!font) {
        state.SkipWithError(error.c_str());
        return;
    }
    UiText text(std::shared_ptr<const Font>(std::move(font)));
    hud.ui->setTextMeasurer(text.measurer());
    for (auto _ : state) {
        hud.engine->frame();
        benchmark::DoNotOptimize(buildUiPrimitives(hud.ui->drawList(), &text));
    }
}
BENCHMARK(BM_UiPrimitivesWithFont)->Arg(16)->Arg(64);

}  // namespace

// Each bench file is its own program (see CMakeLists.txt).
BENCHMARK_MAIN();
