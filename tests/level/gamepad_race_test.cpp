// A gamepad plugged in while level 1 is already running (SDL's virtual controller, so no
// hardware is needed): its right trigger drives the player's car and Start pauses the race;
// the car's landings and knocks reach the pad's motors.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "game_data/level_loader.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/kv_store.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/autodrive.h"
#include "platform/vehicle/key_bindings.h"
#include "platform/window/rumble.h"
#include "platform/window/sdl_input.h"
#include "register_all.h"
#include "support/test_assets.h"

namespace qv {
namespace {

// The window's input source without a window: SDL's events, then the frame's state.
class PadInput : public InputSource {
public:
    void poll(Input& in) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.handleEvent(e);
        sdl.poll(in);
    }
    SdlInput sdl;
};

TEST(GamepadRace, APadPluggedInMidRaceDrivesTheCarAndStartPauses) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    registerAllTypes();
    test::TestAssets assets{"gamepad-race"};
    assets.gameScene("scene1").activate();
    EngineConfig cfg;
    auto input = std::make_unique<PadInput>();
    PadInput* pad = input.get();
    cfg.input = std::move(input);
    {
        Engine engine(std::move(cfg));
        installPhysics(engine);
        engine.store().setInt("car", 1);
        LevelLoader::scene = 1;
        ASSERT_TRUE(engine.scenes().loadNow("scene1"));
        engine.runSeconds(4.5);  // the countdown has let the cars go
        ASSERT_EQ(pad->sdl.controllerCount(), 0);

        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Quorvane race pad";
        static std::vector<std::pair<Uint16, Uint16>> felt;
        felt.clear();
        desc.Rumble = [](void*, Uint16 low, Uint16 high) {
            felt.emplace_back(low, high);
            return 0;
        };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joy = SDL_JoystickOpen(index);
        ASSERT_TRUE(joy);
        engine.frame();
        EXPECT_EQ(pad->sdl.controllerCount(), 1) << "plugged in mid-race";

        SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        SDL_JoystickUpdate();
        engine.runSeconds(3);
        GameObject* car = engine.find("car1", true);
        ASSERT_NE(car, nullptr);
        const glm::vec3 v = car->getComponent<Rigidbody>()->velocity();
        EXPECT_GT(std::hypot(v.x, v.z), 8.0f) << "m/s after 3 s on the throttle trigger";
        EXPECT_EQ(engine.timeScale(), 1.0f);

        // Start pauses even when the keyboard's pause key is another one.
        activeKeyBindings().bind(DriveAction::Pause, "p");
        activeKeyBindings().bind(DriveAction::Pause, "p");
        ASSERT_EQ(activeKeyBindings().keys(DriveAction::Pause), std::vector<std::string>{"p"});
        SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
        SDL_JoystickUpdate();
        engine.frame();
        SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 0);
        SDL_JoystickUpdate();
        engine.frame();
        EXPECT_EQ(engine.timeScale(), 0.0f) << "Start paused the race";
        GameObject* pause = engine.find("panels/pausepanel", true);
        ASSERT_NE(pause, nullptr);
        EXPECT_TRUE(pause->activeInHierarchy());

        pad->sdl.rumble()->pulse(1.0f, 0.5f, 100);
        ASSERT_EQ(felt.size(), 1u);
        EXPECT_EQ(felt[0], (std::pair<Uint16, Uint16>{65535, 32767}));

        SDL_JoystickClose(joy);
        SDL_JoystickDetachVirtual(index);
        engine.frame();
        EXPECT_EQ(pad->sdl.controllerCount(), 0);
        pad->sdl.rumble()->pulse(1.0f, 1.0f, 100);
        EXPECT_EQ(felt.size(), 1u) << "a pad pulled out feels nothing more";
    }
    SDL_Quit();
}

// Level 1 driven by the AI to its finish: every jump it lands is a thump on the low motor, and
// a car that stands still at the start feels nothing.
TEST(GamepadRace, LandingsAfterJumpsRumbleThePad) {
    registerAllTypes();
    test::TestAssets assets{"rumble-race"};
    assets.gameScene("scene1").activate();
    for (bool driven : {true, false}) {
        Engine engine;
        installPhysics(engine);
        if (driven) installAutodrive(engine);
        auto rumble = std::make_shared<RecordingRumble>();
        engine.provide<Rumble>(rumble);
        engine.store().setInt("car", 1);
        LevelLoader::scene = 1;
        ASSERT_TRUE(engine.scenes().loadNow("scene1"));
        engine.runSeconds(driven ? 60 : 20);
        int landings = 0;
        for (const RecordingRumble::Pulse& p : rumble->pulses) landings += p.ms == 180;
        if (driven) {
            EXPECT_GE(landings, 3) << "the course's first minute has several jumps";
            for (const RecordingRumble::Pulse& p : rumble->pulses) {
                EXPECT_GE(std::max(p.low, p.high), 0.35f);
                EXPECT_LE(std::max(p.low, p.high), 1.0f);
            }
        } else {
            EXPECT_TRUE(rumble->pulses.empty());
        }
    }
}

}  // namespace
}  // namespace qv
