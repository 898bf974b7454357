// Menus and panels by keyboard and gamepad: a focus that the arrows move between the buttons a
// click could reach now, Enter that clicks it, B or Backspace that goes back, and a HUD whose
// keys stay with the car.
#include "platform/ui/ui_navigation.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

class Navigation : public UiTest {
protected:
    // A menu: Play, Settings and Back in a column on the left, Shop to the right of Settings.
    void SetUp() override {
        play = button("Play", nullptr, {100, 100}, {200, 60}, &clicks);
        settings = button("Settings", nullptr, {100, 200}, {200, 60}, &clicks);
        back = button("BackButton", nullptr, {100, 300}, {200, 60}, &clicks);
        shop = button("Shop", nullptr, {500, 200}, {200, 60}, &clicks);
        engine->frame();
    }
    std::string focus() const {
        Button* f = ui->navigator().focused();
        return f ? f->gameObject().name() : "";
    }
    std::vector<std::string> clicks;
    Button *play = nullptr, *settings = nullptr, *back = nullptr, *shop = nullptr;
};

TEST_F(Navigation, ArrowsMoveTheFocusAndEnterClicksIt) {
    EXPECT_EQ(focus(), "") << "no ring before a key is used";
    struct Step {
        const char* key;
        const char* focus;
    };
    const Step steps[] = {
        {"down", "Play"},  // the first key shows the focus on the first button
        {"down", "Settings"}, {"right", "Shop"},      {"right", "Shop"},  // nothing further right
        {"left", "Settings"}, {"down", "BackButton"}, {"up", "Settings"},
        {"up", "Play"},       {"up", "Play"},
    };
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(focus(), s.focus) << s.key;
    }
    EXPECT_TRUE(clicks.empty()) << "moving clicks nothing";
    press("down");
    press("return");
    EXPECT_EQ(clicks, std::vector<std::string>{"Settings"});
    press("space");  // the gamepad's A
    EXPECT_EQ(clicks, (std::vector<std::string>{"Settings", "Settings"}));
}

TEST_F(Navigation, BackOrGamepadBClicksTheBackButtonAndAFirstEnterOnlyShowsTheFocus) {
    press("pad_b");
    EXPECT_EQ(clicks, std::vector<std::string>{"BackButton"});
    press("backspace");
    EXPECT_EQ(clicks, (std::vector<std::string>{"BackButton", "BackButton"}));
    press("return");
    EXPECT_EQ(clicks.size(), 2u) << "a stray Enter clicks nothing before the focus is seen";
    EXPECT_EQ(focus(), "Play");
}

TEST_F(Navigation, APanelOnTopTakesTheKeysAndDisabledButtonsAreSkipped) {
    settings->setInteractable(false);
    press("down");
    press("down");
    EXPECT_EQ(focus(), "BackButton") << "the disabled button is passed over";
    // A panel over the left column with a button of its own.
    GameObject* panel = element("Panel", nullptr, {50, 50}, {400, 400});
    Button* ok = button("Ok", panel, {100, 150}, {200, 60}, &clicks);
    (void)ok;
    engine->frame();
    press("down");
    EXPECT_EQ(focus(), "Ok") << "covered buttons cannot take the focus";
    press("right");
    EXPECT_EQ(focus(), "Shop") << "the uncovered one still can";
    // A pointer press hides the ring.
    mouseClick({900, 600});
    EXPECT_EQ(focus(), "");
}

TEST_F(Navigation, ACanvasWithoutKeyNavigationLeavesTheKeysAlone) {
    canvas->keyNavigation = false;  // a driving HUD: the arrows steer
    press("down");
    press("return");
    EXPECT_EQ(focus(), "");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Navigation, TheFocusRingSurroundsTheFocusedButton) {
    press("down");
    const auto ring = ui->navigator().ring();
    ASSERT_EQ(ring.size(), 4u);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const UIDrawItem& bar : ring) {
        lo = glm::min(lo, bar.rect.min);
        hi = glm::max(hi, bar.rect.max());
    }
    const Rect r = play->gameObject().getComponent<RectTransform>()->screenRect();
    EXPECT_LT(lo.x, r.min.x);
    EXPECT_LT(lo.y, r.min.y);
    EXPECT_GT(hi.x, r.max().x);
    EXPECT_GT(hi.y, r.max().y);
    // Drawn last, over everything.
    const auto items = ui->drawList();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items.back().rect.min, ring.back().rect.min);
}

TEST_F(Navigation, TheFirstFocusGoesToTheBiggestButton) {
    button("Go", nullptr, {500, 400}, {300, 100}, &clicks);
    engine->frame();
    press("up");
    EXPECT_EQ(focus(), "Go");
}

TEST(NearestInDirection, StraightAheadBeatsNearerOnesOffToTheSide) {
    const Rect from{{0, 0}, {10, 10}};
    const std::vector<Rect> rects = {
        {{100, 0}, {10, 10}},  // straight right, 100 away
        {{40, 60}, {10, 10}},  // nearer, but mostly below
        {{-50, 0}, {10, 10}},  // to the left
    };
    EXPECT_EQ(nearestInDirection(from, {1, 0}, rects), 0);
    EXPECT_EQ(nearestInDirection(from, {0, 1}, rects), 1);
    EXPECT_EQ(nearestInDirection(from, {-1, 0}, rects), 2);
    EXPECT_EQ(nearestInDirection(from, {0, -1}, rects), -1);
}

}  // namespace
}  // namespace qv::test
