/*
 * Presses a level's steering button and checks the two things a press changes: the position in
 * carContrlSwitch and the pair of static flags in VehicleSettings. makeSwitch builds a switch with
 * a chosen number of cars and runs one frame, after which each case calls onButtonPress directly.
 * The flags outlive a switch, so a case that depends on their earlier values sets them itself.
 */
#include "level/hud/steering_switch.h"

#include "level/behaviour_fixture.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv::test {
namespace {

class SteeringSwitchTest : public BehaviourTest {
protected:
    SteeringSwitch* makeSwitch(int cars) {
        auto* s = object("steeringbutton")->addComponent<SteeringSwitch>();
        for (int i = 0; i < cars; ++i) s->player.emplace_back(object("car" + std::to_string(i)));
        engine->frame();
        return s;
    }
    static std::pair<bool, bool> flags() {
        return {VehicleSettings::steerByTilt, VehicleSettings::steerByWheel};
    }
};

TEST_F(SteeringSwitchTest, PressesCycleDefaultWheelTiltAndBack) {
    SteeringSwitch* s = makeSwitch(5);
    using P = std::pair<bool, bool>;  // tilt, wheel
    const P expected[] = {{false, false}, {false, true}, {true, false}, {false, false}};
    // The position after a press is the one the next press acts on: the first press applies the
    // default and leaves 1, the second applies the wheel and leaves 2, the third applies tilt and
    // wraps to 0.
    const int position[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        s->onButtonPress();
        EXPECT_EQ(flags(), expected[i]);
        EXPECT_EQ(s->carContrlSwitch, position[i]);
    }
}

TEST_F(SteeringSwitchTest, TheFirstPressOfARunSelectsTheDefaultControlsWhateverCameBefore) {
    // The flags outlive a level run; the new run's ring starts at the default position.
    for (auto [tilt, wheel] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        SCOPED_TRACE(testing::Message() << "tilt " << tilt << " wheel " << wheel);
        VehicleSettings::steerByTilt = tilt;
        VehicleSettings::steerByWheel = wheel;
        SteeringSwitch* s = makeSwitch(1);
        s->onButtonPress();
        EXPECT_EQ(flags(), std::make_pair(false, false));
    }
}

TEST_F(SteeringSwitchTest, AnEmptyCarListMovesThePositionOnly) {
    SteeringSwitch* s = makeSwitch(0);
    // No press in the ring sets both flags, so a write by the switch would show.
    VehicleSettings::steerByTilt = true;
    VehicleSettings::steerByWheel = true;
    for (int expected : {1, 2, 0}) {
        s->onButtonPress();
        EXPECT_EQ(s->carContrlSwitch, expected);
        EXPECT_EQ(flags(), std::make_pair(true, true));
    }
}

TEST_F(SteeringSwitchTest, AStrayPositionSelectsTiltAndRejoinsTheRing) {
    SteeringSwitch* s = makeSwitch(1);
    s->carContrlSwitch = 7;
    s->onButtonPress();
    EXPECT_EQ(flags(), std::make_pair(true, false));
    EXPECT_EQ(s->carContrlSwitch, 0);
}

}  // namespace
}  // namespace qv::test
