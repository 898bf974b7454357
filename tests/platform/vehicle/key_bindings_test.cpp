// The player's own keys: what drives with them, how a new key goes on, what is a conflict, and
// what survives a settings file written by hand.
#include "platform/vehicle/key_bindings.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {
namespace {

// Each call starts from a fresh Input, so no key held in one case leaks into the next.
Input holding(std::initializer_list<const char*> keys) {
    Input in;
    in.beginFrame();
    for (const char* k : keys) in.setKey(k, true);
    return in;
}

TEST(KeyBindings, TheCarFollowsTheBoundKeysAndNotTheOldOnes) {
    VehicleSettings::registerSlots();  // as the game's registration does
    Engine engine;                     // a fresh process: the default keys
    const DefaultVehicleInput mapper;
    EXPECT_EQ(mapper.read(holding({"w"})).throttle, 1.0f);
    // A new key goes in front, the former first key moves to second place and an older second key
    // drops out. The other actions keep their default keys.
    activeKeyBindings().bind(DriveAction::Throttle, "i");
    EXPECT_EQ(activeKeyBindings().keys(DriveAction::Throttle),
              (std::vector<std::string>{"i", "up"}));
    // One key is held per row. The "w" row is the proof that the replaced key no longer drives,
    // and "s" shows braking arriving as negative throttle.
    struct Case {
        const char* key;
        float throttle, steer, handbrake;
    } cases[] = {{"i", 1, 0, 0},  {"up", 1, 0, 0},    {"w", 0, 0, 0},    {"s", -1, 0, 0},
                 {"a", 0, -1, 0}, {"right", 0, 1, 0}, {"space", 0, 0, 1}};
    for (const Case& c : cases) {
        const VehicleCommand cmd = mapper.read(holding({c.key}));
        EXPECT_EQ(cmd.throttle, c.throttle) << c.key;
        EXPECT_EQ(cmd.steer, c.steer) << c.key;
        EXPECT_EQ(cmd.handbrake, c.handbrake) << c.key;
    }
    // The bindings are shared by the process and not held by one engine. Constructing an Engine
    // resets them, which is why "i" is gone although the first engine still exists.
    Engine next;  // the next process starts from the defaults again
    EXPECT_EQ(activeKeyBindings(), KeyBindings::defaults());
}

// A conflict is reported from either side: asking about one action names the other one that shares
// a key with it.
TEST(KeyBindings, ASharedKeyIsAConflictOnBothActions) {
    KeyBindings b = KeyBindings::defaults();
    EXPECT_TRUE(b.conflicts(DriveAction::Brake).empty());
    b.bind(DriveAction::Brake, "a");
    EXPECT_EQ(b.conflicts(DriveAction::Brake), std::vector<DriveAction>{DriveAction::SteerLeft});
    EXPECT_EQ(b.conflicts(DriveAction::SteerLeft), std::vector<DriveAction>{DriveAction::Brake});
    // Binding the same key again keeps one copy of it.
    b.bind(DriveAction::Brake, "a");
    EXPECT_EQ(b.keys(DriveAction::Brake), (std::vector<std::string>{"a"}));
    b.bind(DriveAction::Brake, "k");
    EXPECT_EQ(b.keys(DriveAction::Brake), (std::vector<std::string>{"k", "a"}))
        << "the old first key stays as the second";
    EXPECT_FALSE(b.conflicts(DriveAction::Brake).empty());
    // The keys go from {"k", "a"} to {"j", "k"}. Only now does "a" leave the brake, so the
    // conflict with steering left ends on both sides.
    b.bind(DriveAction::Brake, "j");
    EXPECT_TRUE(b.conflicts(DriveAction::Brake).empty());
    EXPECT_TRUE(b.conflicts(DriveAction::SteerLeft).empty());
}

TEST(KeyBindings, WhatASettingsFileHoldsIsKeptWhereItMakesSense) {
    // Repeats are removed before the limit of two applies: "i", "i", "up", "w" becomes "i", "up".
    // Cutting to two first would leave "i" alone. The unknown action "jump" must not disturb the
    // others.
    const KeyBindings b = KeyBindings::fromMap({{"throttle", {"i", "i", "up", "w"}},
                                                {"brake", {}},
                                                {"pause", {"", "p"}},
                                                {"jump", {"j"}}});
    EXPECT_EQ(b.keys(DriveAction::Throttle), (std::vector<std::string>{"i", "up"}))
        << "no repeats, at most two";
    EXPECT_EQ(b.keys(DriveAction::Brake), KeyBindings::defaults().keys(DriveAction::Brake))
        << "an action left empty keeps its defaults";
    EXPECT_EQ(b.keys(DriveAction::Pause), (std::vector<std::string>{"p"}));
    // Writing the cleaned bindings out and reading them back must change nothing.
    EXPECT_EQ(KeyBindings::fromMap(b.toMap()), b);
}

}  // namespace
}  // namespace qv
