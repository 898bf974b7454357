// SDL input translated into the engine's Input, from events made by hand (no window), and
// controller hot-plug through an SDL virtual controller.
#include "platform/window/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// The event starts zeroed, so every field not set here, including SDL's repeat flag, reads as 0.
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}
// Positions are in window units, as SDL reports them, not in drawable pixels. The default `which`
// of 0 stands for an ordinary mouse; passing SDL_TOUCH_MOUSEID marks the click as one SDL made
// from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1 on both axes, so the tests must
// set a window size before they can expect pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlKeys, NamesAreLowerCase) {
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_UP, "up"},         {SDLK_DOWN, "down"},
        {SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
        {SDLK_w, "w"},           {SDLK_a, "a"},
        {SDLK_s, "s"},           {SDLK_d, "d"},
        {SDLK_SPACE, "space"},   {SDLK_ESCAPE, "escape"},
        {SDLK_F9, "f9"},         {SDLK_F11, "f11"},
        {SDLK_RETURN, "return"}, {SDLK_LSHIFT, "left shift"},
    };
    for (auto& [sym, name] : cases) EXPECT_EQ(sdlKeyName(sym), name);
}

TEST(SdlKeys, AQuickTapStillShowsAsAPress) {
    SdlInput src;
    Input in;
    // Pressed and released between two frames.
    src.handleEvent(key(SDL_KEYDOWN, SDLK_F9));
    // Both events arrive before the first poll, so the key is already up when the frame looks at
    // it. The press has to be kept for this frame and the release put off to the next one.
    src.handleEvent(key(SDL_KEYUP, SDLK_F9));
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.getKeyDown("f9"));
    // No event is sent before this frame: the release seen here is the one held back above.
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.getKeyUp("f9"));
    EXPECT_FALSE(in.getKey("f9"));
    // Held over frames: one press edge, key repeats change nothing.
    src.handleEvent(key(SDL_KEYDOWN, SDLK_LEFT));
    in.beginFrame();
    src.poll(in);
    // The helper leaves the repeat flag at 0, so this second down event looks like a new press. It
    // must change nothing because the key is already held, not because SDL marked it as a repeat.
    src.handleEvent(key(SDL_KEYDOWN, SDLK_LEFT));
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.getKey("left"));
    EXPECT_FALSE(in.getKeyDown("left"));
    src.handleEvent(key(SDL_KEYUP, SDLK_LEFT));
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.getKeyUp("left"));
}

TEST(SdlPointer, MouseInPixelsAndTouchMouseIgnored) {
    SdlInput src;
    // Window size first, drawable size second. The ratio is 2 on both axes, so a click at (100,
    // 50) is expected at pixel (200, 100).
    src.setWindowSize({640, 360}, {1280, 720});  // a high-density display
    Input in;
    src.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_EQ(in.pointer(), glm::vec2(200, 100));
    src.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 100, 50));
    // SDL's copy of a touch as a mouse click is dropped: fingers report it.
    src.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID));
    // The real release and the touch's copy are handled before the same poll. Had the copy
    // counted, the pointer would have moved to (600, 600) and been pressed again instead of
    // released.
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.pointer(), glm::vec2(200, 100));
    // A click quicker than a frame: held for one frame, released the next.
    src.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    src.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 10, 10));
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.pointerPressed());
    in.beginFrame();
    src.poll(in);
    EXPECT_TRUE(in.pointerReleased());
}

TEST(SdlPointer, FingersBecomeTouchesWithPhases) {
    SdlInput src;
    src.setWindowSize({1280, 720}, {1280, 720});
    Input in;
    // Each call runs one whole frame and returns the touches in their reported order. Calling it
    // twice therefore advances two frames, and in.touches() read afterwards still belongs to the
    // frame just run.
    auto phases = [&] {
        in.beginFrame();
        src.poll(in);
        std::vector<std::pair<int, Touch::Phase>> out;
        for (auto& t : in.touches()) out.emplace_back(t.id, t.phase);
        return out;
    };
    using P = Touch::Phase;
    src.handleEvent(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f));
    src.handleEvent(finger(SDL_FINGERDOWN, 9002, 0.25f, 0.75f));
    EXPECT_EQ(phases(), (std::vector<std::pair<int, P>>{{0, P::Began}, {1, P::Began}}));
    // 0.25 of 1280 is 320 and 0.75 of 720 is 540, with y counted downwards as SDL does.
    EXPECT_EQ(in.touches()[1].position, glm::vec2(320, 540));
    src.handleEvent(finger(SDL_FINGERMOTION, 9001, 0.6f, 0.5f));
    // Touches carry small ids of their own, 0 and 1 here, in place of SDL's 9001 and 9002. A
    // finger with no event in the frame is still listed, as Stationary.
    EXPECT_EQ(phases(), (std::vector<std::pair<int, P>>{{0, P::Moved}, {1, P::Stationary}}));
    EXPECT_FLOAT_EQ(in.touches()[0].position.x, 768);
    // A tap quicker than a frame: began, then ended in the next frame.
    src.handleEvent(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
    src.handleEvent(finger(SDL_FINGERUP, 7, 0.1f, 0.1f));
    src.handleEvent(finger(SDL_FINGERUP, 9002, 0.25f, 0.75f));
    // Finger 9002 is still listed while it ends, so the new tap gets id 2 and not 1. The
    // comparison also fixes the order: the tap comes first although it arrived last, which matches
    // the SDL ids 7, 9001, 9002.
    EXPECT_EQ(phases(),
              (std::vector<std::pair<int, P>>{{2, P::Began}, {0, P::Stationary}, {1, P::Ended}}));
    // No events were sent for this frame. The tap's held-back end shows up now, and touch 1, which
    // ended a frame ago, is gone.
    EXPECT_EQ(phases(), (std::vector<std::pair<int, P>>{{2, P::Ended}, {0, P::Stationary}}));
    EXPECT_EQ(phases(), (std::vector<std::pair<int, P>>{{0, P::Stationary}}));
}

TEST(SdlTilt, DeviceAxesTurnWithTheScreen) {
    struct Case {
        int orientation;
        glm::vec3 device;  // the reading when the screen's own up points up
    };
    const Case cases[] = {
        {SDL_ORIENTATION_PORTRAIT, {0, 9.81f, 0}},
        {SDL_ORIENTATION_LANDSCAPE, {9.81f, 0, 0}},           // right side up
        {SDL_ORIENTATION_LANDSCAPE_FLIPPED, {-9.81f, 0, 0}},  // left side up
        {SDL_ORIENTATION_PORTRAIT_FLIPPED, {0, -9.81f, 0}},
    };
    for (const Case& c : cases) {
        // Each reading must turn into the same screen-relative one, about 9.81 on y and 0 on x. In
        // landscape, for example, the device's x of 9.81 has to become y. The roll of an upright
        // screen is then 0 degrees.
        const glm::vec3 l = landscapeAcceleration(c.device, c.orientation);
        EXPECT_NEAR(l.x, 0, 1e-5) << c.orientation;
        EXPECT_NEAR(l.y, 9.81f, 1e-5) << c.orientation;
        EXPECT_NEAR(tiltRollDegrees(l), 0, 1e-3);
    }
}

// A controller plugged in while the game runs, pushed, then pulled out.
TEST(SdlController, HotPlugAndAxes) {
    // SDL can drop controller input while the application has no focus. The hint turns that off,
    // so the test does not depend on what is focused on the machine.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SdlInput src;
    Input in;
    // SDL's queue is emptied into the source before the frame polls it, so a change made before
    // pump() is visible right after it.
    auto pump = [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) src.handleEvent(e);
        in.beginFrame();
        src.poll(in);
    };
    // Controllers already attached to the machine announce themselves in this first pump. Counting
    // them now lets the later checks compare with `before` instead of assuming zero.
    pump();
    const int before = src.controllerCount();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The pad gets the full set of controller axes and buttons, which lets the SDL_CONTROLLER_
    // values below serve directly as joystick indexes.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Quorvane test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test needs its own handle to push values into the pad; it is closed before the pad is
    // detached.
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_TRUE(joy);
    pump();
    EXPECT_EQ(src.controllerCount(), before + 1);

    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
    // The virtual setters only store values. SDL applies them at the next joystick update, so
    // without this call the pump could find nothing new.
    SDL_JoystickUpdate();
    pump();
    // The tolerance allows for the divisor: -32767 / 32768 is about -0.99997, not exactly -1.
    EXPECT_NEAR(in.axis("steer"), -1, 1e-3);
    EXPECT_NEAR(in.axis("throttle"), 1, 1e-3);
    // The start button arrives as the "escape" key, so code that listens for that key also answers
    // to a controller.
    EXPECT_TRUE(in.getKeyDown("escape"));
    // Inside the dead zone the stick reads straight.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 3000);
    SDL_JoystickUpdate();
    pump();
    // 3000 of 32767 is about 0.09 of the stick's travel. The comparison is exact because the dead
    // zone must give a true zero, not a small steer.
    EXPECT_EQ(in.axis("steer"), 0);

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(src.controllerCount(), before);
    SDL_Quit();
}

}  // namespace
}  // namespace qv
