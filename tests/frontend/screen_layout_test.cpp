// Every screen of the game at every common window shape: each control a player can reach lies
// inside the window and no two overlap. Scenes place their controls on the 1280x720 reference
// area; what is on that area there (the controls in play) must be on screen and apart at every
// size from 800x600 to 3840x2160, 4:3 to 21:9.
#include <algorithm>
#include <string>
#include <vector>

#include "app/ui_install.h"
#include "frontend/level_selection.h"
#include "game_data/level_loader.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

constexpr glm::vec2 kReference{1280, 720};

const glm::vec2 kWindowSizes[] = {
    {800, 600},   {1024, 768},  {1600, 1200}, {2048, 1536},  // 4:3
    {1280, 800},  {1680, 1050}, {2560, 1600},                // 16:10
    {1366, 768},  {1920, 1080}, {3840, 2160},                // 16:9
    {2560, 1080}, {3440, 1440}, {3840, 1600},                // 21:9
};

bool interactive(const GameObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<const PointerHandler*>(c.get())) return true;
    return false;
}

bool inside(const Rect& r, glm::vec2 window) {
    constexpr float slack = 0.5f;  // rounding of a pixel
    return r.min.x >= -slack && r.min.y >= -slack && r.max().x <= window.x + slack &&
           r.max().y <= window.y + slack;
}
bool outside(const Rect& r, glm::vec2 window) {
    return r.max().x <= 0 || r.max().y <= 0 || r.min.x >= window.x || r.min.y >= window.y;
}
bool overlap(const Rect& a, const Rect& b) {
    constexpr float slack = 0.5f;  // edges that touch are apart
    return a.min.x < b.max().x - slack && b.min.x < a.max().x - slack &&
           a.min.y < b.max().y - slack && b.min.y < a.max().y - slack;
}
bool same(const Rect& a, const Rect& b) {
    return glm::all(glm::lessThan(glm::abs(a.min - b.min), glm::vec2(0.01f))) &&
           glm::all(glm::lessThan(glm::abs(a.size - b.size), glm::vec2(0.01f)));
}
std::string describe(const Rect& r) {
    return "(" + std::to_string(int(r.min.x)) + "," + std::to_string(int(r.min.y)) + " " +
           std::to_string(int(r.size.x)) + "x" + std::to_string(int(r.size.y)) + ")";
}

class ScreenLayout : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Assets::setRoot(QV_SOURCE_ASSETS);
    }

    // Opens the scene as the game would reach it and lets its opening moments pass (the main
    // menu's loading panel, a level's countdown).
    void open(const std::string& scene, int level, double seconds) {
        presetStore = [](KeyValueStore& s) { s.setInt("car", 1); };
        boot(scene);
        installUi(*engine);
        installPhysics(*engine);
        LevelLoader::scene = level;
        engine->runSeconds(seconds);
        ui = engine->system<UISystem>();
        ASSERT_NE(ui, nullptr);
    }

    std::vector<RectTransform*> controls(GameObject* under) {
        std::vector<RectTransform*> out;
        for (auto& o : engine->objects()) {
            if (!o || !o->alive() || !o->activeInHierarchy() || !interactive(*o)) continue;
            auto* rt = o->getComponent<RectTransform>();
            if (!rt) continue;
            if (under) {
                bool below = false;
                for (Transform* t = &o->transform(); t && !below; t = t->parent())
                    below = &t->gameObject() == under;
                if (!below) continue;
            }
            out.push_back(rt);
        }
        return out;
    }

    // Checks the controls of the state the scene is in; `under` limits them to one panel's.
    // Returns the paths of the controls in play.
    std::vector<std::string> check(const std::string& state, GameObject* under) {
        ui->setScreenSize(kReference);
        ui->layout();
        std::vector<RectTransform*> inPlay;
        std::vector<Rect> reference;
        std::vector<std::string> paths;
        for (RectTransform* rt : controls(under)) {
            const Rect r = rt->screenRect();
            if (outside(r, kReference)) continue;  // waits off the screen (a view that slides in)
            EXPECT_TRUE(inside(r, kReference))
                << state << ": " << rt->gameObject().path() << " " << describe(r)
                << " straddles the edge of the reference area";
            inPlay.push_back(rt);
            reference.push_back(r);
            paths.push_back(rt->gameObject().path());
        }
        for (glm::vec2 window : kWindowSizes) {
            ui->setScreenSize(window);
            ui->layout();
            const std::string at = state + " at " + std::to_string(int(window.x)) + "x" +
                                   std::to_string(int(window.y)) + ": ";
            for (std::size_t i = 0; i < inPlay.size(); ++i) {
                const Rect a = inPlay[i]->screenRect();
                EXPECT_TRUE(inside(a, window))
                    << at << paths[i] << " " << describe(a) << " is not inside the window";
                for (std::size_t j = i + 1; j < inPlay.size(); ++j) {
                    // Controls that take turns in one place (the promotions) are one slot.
                    if (same(reference[i], reference[j])) continue;
                    const Rect b = inPlay[j]->screenRect();
                    EXPECT_FALSE(overlap(a, b)) << at << paths[i] << " " << describe(a)
                                                << " overlaps " << paths[j] << " " << describe(b);
                }
            }
        }
        ui->setScreenSize(kReference);
        ui->layout();
        return paths;
    }

    static bool below(const GameObject& o, const GameObject* scope) {
        if (!scope) return true;
        for (const Transform* t = &o.transform(); t; t = t->parent())
            if (&t->gameObject() == scope) return true;
        return false;
    }

    // Each hidden panel under `scope` that holds controls, shown over the state the scene is
    // in, and in turn the hidden panels inside it (a promotion the quit panel shows by turns).
    void checkHiddenPanels(const std::string& state, const GameObject* scope,
                           std::vector<std::string>& seen, int depth = 0) {
        std::vector<GameObject*> hidden;
        for (auto& o : engine->objects())
            if (o && o->alive() && !o->activeSelf() && o.get() != scope && below(*o, scope))
                hidden.push_back(o.get());
        for (GameObject* panel : hidden) {
            bool holds = false;
            for (auto& o : engine->objects())
                holds = holds || (o && o->alive() && interactive(*o) && below(*o, panel));
            if (!holds) continue;
            std::vector<GameObject*> opened;
            for (Transform* t = &panel->transform(); t; t = t->parent())
                if (!t->gameObject().activeSelf()) opened.insert(opened.begin(), &t->gameObject());
            // Outermost first, as a player gets there: a panel that picks what it shows when it
            // opens (the quit panel's promotions) has done so before the inner one is shown.
            for (GameObject* g : opened) g->setActive(true);
            const std::string shown = state + " with " + panel->path();
            for (const std::string& p : check(shown, panel)) seen.push_back(p);
            if (depth < 3) checkHiddenPanels(shown, panel, seen, depth + 1);
            for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->setActive(false);
        }
    }

    // The scene as it opened, then with each of its hidden panels shown.
    std::vector<std::string> checkEveryState(const std::string& scene) {
        std::vector<std::string> seen = check(scene, nullptr);
        checkHiddenPanels(scene, nullptr, seen);
        return seen;
    }

    std::vector<std::string> everyControl() {
        std::vector<std::string> out;
        for (auto& o : engine->objects())
            if (o && o->alive() && interactive(*o) && o->getComponent<RectTransform>())
                out.push_back(o->path());
        return out;
    }

    UISystem* ui = nullptr;
};

TEST_F(ScreenLayout, EveryControlOfEveryScreenIsInsideTheWindowAndApartAtEveryShape) {
    // How long each is left to run first: past the main menu's loading panel and a level's
    // countdown, but not so long that the splash or the loading screen has moved on.
    struct Case {
        const char* scene;
        int level;
        double seconds;
    } cases[] = {{"splash", 0, 1.0},         {"mainmenu", 0, 4.0}, {"garage", 0, 1.0},
                 {"levelselection", 0, 1.0}, {"loading", 1, 0.5},  {"scene1", 1, 4.5},
                 {"scene2", 2, 4.5},         {"scene3", 3, 4.5},   {"scene4", 4, 4.5},
                 {"scene5", 5, 4.5},         {"scene6", 6, 4.5},   {"scene7", 7, 4.5},
                 {"scene8", 8, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        open(c.scene, c.level, c.seconds);
        ASSERT_EQ(activeScene(), c.scene);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<std::string> seen = checkEveryState(c.scene);
        if (std::string(c.scene) == "levelselection") {
            // The second view of levels slides in with the right arrow.
            LevelSelection* select = comp<LevelSelection>("Select");
            ASSERT_NE(select, nullptr);
            select->rightarrowfn();
            engine->runSeconds(1.5);
            for (const std::string& p : check("levelselection, second view", nullptr))
                seen.push_back(p);
        }
        // A control that no state brings on screen would be one this test never looked at.
        for (const std::string& p : everyControl())
            EXPECT_NE(std::find(seen.begin(), seen.end(), p), seen.end())
                << p << " was in play in no state that was checked";
    }
}

}  // namespace
}  // namespace qv
