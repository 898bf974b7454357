/*
 * Presses a camera button built over a list of plain objects, then checks which of them are
 * active, the flag and the log. makeSwitch has to run before the first press, since button is null
 * until then.
 */
#include "level/hud/camera_switch.h"

#include "level/behaviour_fixture.h"

namespace qv::test {
namespace {

class CameraSwitchTest : public BehaviourTest {
protected:
    std::vector<GameObject*> cams;
    CameraSwitch* button = nullptr;
    void makeSwitch(int count) {
        button = object("camerabutton")->addComponent<CameraSwitch>();
        for (int i = 0; i < count; ++i) {
            GameObject* c = object("cam" + std::to_string(i));
            c->setActive(i % 2 == 0);  // the scene's own mix before the first press
            cams.push_back(c);
            button->cams.emplace_back(c);
        }
        engine->frame();
    }
    // Counts active cameras among the first upTo entries, which must not exceed the number made;
    // the seventh is therefore checked separately.
    int shown(int upTo) const {
        int n = 0;
        for (int i = 0; i < upTo; ++i) n += cams[i]->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(CameraSwitchTest, PressesShowThenHideTheFirstSixOnly) {
    makeSwitch(7);  // the seventh is never touched (it starts active)
    button->buttonPress();
    EXPECT_EQ(shown(6), 6);
    EXPECT_TRUE(button->flag);
    EXPECT_EQ(logLines->count("Falseeeeeee"), 1);
    button->buttonPress();
    EXPECT_EQ(shown(6), 0);
    EXPECT_FALSE(button->flag);
    EXPECT_EQ(logLines->count("truuuuuuuu"), 1);
    button->buttonPress();
    EXPECT_EQ(shown(6), 6);
    EXPECT_TRUE(cams[6]->activeSelf());
}

TEST_F(CameraSwitchTest, AShortListSwitchesWhatIsThereAndSaysSo) {
    makeSwitch(3);
    button->buttonPress();
    // The three start on, off, on, so a count of 3 shows that the press turned the middle one on.
    EXPECT_EQ(shown(3), 3);
    // One error line containing "cams" is enough, leaving the rest of the message free to change.
    bool reported = false;
    for (const LogLine& l : logLines->lines())
        reported |= l.level == LogLevel::Error && l.text.find("cams") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace qv::test
