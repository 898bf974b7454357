/*
 * Checks two timed promotions: the carousel in the quit panel, which steps every three seconds
 * while the panel is open, and a pair of buttons that swap every two. Each fixture writes a "menu"
 * scene, and the tests boot it, move game time on and read back active objects, the log, the
 * static counter or the opened addresses. Scenes name components by registered type, so "ExitAds"
 * stands for ExitCarousel and "CustomAds" for HousePromotions.
 */
#include "game_data/build_settings.h"
#include "services/exit_carousel.h"
#include "services/house_promotions.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

class ExitAdsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Ad1 starts inactive and the other two active, the reverse of what opening must show, so
        // a carousel that did nothing would give showing() 0.
        scene("menu",
              Json::array(
                  {object("QuitPanel",
                          Json::array({component(
                              "ExitAds", {{"Ad1", "@Ad1"}, {"Ad2", "@Ad2"}, {"Ad3", "@Ad3"}})}),
                          false),
                   object("Ad1", Json::array(), false, "QuitPanel"),
                   object("Ad2", Json::array(), true, "QuitPanel"),
                   object("Ad3", Json::array(), true, "QuitPanel")}));
    }
    // Which promotion shows (1..3), 0 when not exactly one.
    int showing() {
        int n = 0, which = 0;
        for (int i = 1; i <= 3; ++i)
            if (active("Ad" + std::to_string(i))) ++n, which = i;
        return n == 1 ? which : 0;
    }
};

struct PhaseCase {
    double at;  // seconds after the panel opened
    int showing;
    int adCounter;
    int ad1Lines;
};

TEST_F(ExitAdsTest, CyclesThreePromotionsThreeSecondsEach) {
    boot("menu");
    engine->frame();
    EXPECT_EQ(ExitCarousel::adCounter, 1);
    obj("QuitPanel")->setActive(true);
    // Rows sit 0.1 s either side of the changes at 3, 6 and 9 s, then 0.1 s after those at 12, 15
    // and 18. The counter runs 2, 3, 3 through a round, and Ad1 logs a line only when it comes up,
    // at 0, 9 and 18 s.
    const PhaseCase cases[] = {{0.0, 1, 2, 1},  {2.9, 1, 2, 1}, {3.1, 2, 3, 1}, {5.9, 2, 3, 1},
                               {6.1, 3, 3, 1},  {8.9, 3, 3, 1}, {9.1, 1, 2, 2}, {12.1, 2, 3, 2},
                               {15.1, 3, 3, 2}, {18.1, 1, 2, 3}};
    double now = 0;
    for (const auto& c : cases) {
        runFor(c.at - now);
        now = c.at;
        EXPECT_EQ(showing(), c.showing) << c.at;
        EXPECT_EQ(ExitCarousel::adCounter, c.adCounter) << c.at;
        EXPECT_EQ(logs->count("Ad1"), c.ad1Lines) << c.at;
    }
}

TEST_F(ExitAdsTest, ReopeningThePanelStartsAgainFromTheFirstPromotion) {
    // Closes once during the second promotion (3 to 6 s) and once during the third (6 to 9 s).
    for (double closeAt : {4.0, 7.0}) {
        boot("menu");
        // The log sink outlives each boot, so lines from the first round would add to the count of
        // 2 below, one for each opening.
        logs->clear();
        obj("QuitPanel")->setActive(true);
        runFor(closeAt);
        obj("QuitPanel")->setActive(false);
        const int counterWhenClosed = ExitCarousel::adCounter;
        runFor(5);
        EXPECT_EQ(ExitCarousel::adCounter, counterWhenClosed);  // a stopped carousel keeps its value
        obj("QuitPanel")->setActive(true);
        EXPECT_EQ(showing(), 1) << closeAt;
        EXPECT_EQ(ExitCarousel::adCounter, 2);
        EXPECT_EQ(logs->count("Ad1"), 2);
        runFor(3.1);
        EXPECT_EQ(showing(), 2);  // one cycle only: the closed one did not come back
    }
}

TEST_F(ExitAdsTest, DisablingTheComponentAloneAlsoEndsItsCycle) {
    boot("menu");
    obj("QuitPanel")->setActive(true);
    auto* c = comp<ExitCarousel>("QuitPanel");
    c->setEnabled(false);
    c->setEnabled(true);
    // Cleared after the component is back on, so only the return of Ad1 at 9 s counts.
    logs->clear();
    runFor(9.1);
    EXPECT_EQ(logs->count("Ad1"), 1);  // one cycle, not two
}

class CustomAdsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // B2 starts active and B1 inactive, so the first frame must swap them for the 0.0 row to
        // hold.
        scene("menu",
              Json::array({object("Promo", Json::array({component(
                                               "CustomAds", {{"btn1", "@B1"}, {"btn2", "@B2"}})})),
                           object("B1", Json::array(), false), object("B2")}));
    }
};

TEST_F(CustomAdsTest, TheButtonsTakeTurnsEveryTwoSeconds) {
    boot("menu");
    engine->frame();
    struct Case {
        double after;
        bool b1;
    };
    double now = 0;
    for (const Case& c : {Case{0.0, true}, Case{1.9, true}, Case{2.1, false}, Case{3.9, false},
                          Case{4.1, true}, Case{6.1, false}}) {
        SCOPED_TRACE(c.after);
        runFor(c.after - now);
        now = c.after;
        EXPECT_EQ(active("B1"), c.b1);
        EXPECT_EQ(active("B2"), !c.b1);
    }
}

TEST_F(CustomAdsTest, APromotionPressOpensItsOwnTitleOnlyWithANetwork) {
    using Press = void (HousePromotions::*)();
    const Press presses[] = {&HousePromotions::OpenPromoTitle1, &HousePromotions::OpenPromoTitle2,
                             &HousePromotions::OpenPromoTitle3, &HousePromotions::OpenPromoTitle4};
    for (int i = 0; i < 4; ++i) {
        // A new opener must be in place before boot hands it to the engine; with it, the count of
        // 1 below belongs to this press alone.
        opener = std::make_shared<RecordingUrlOpener>();
        app->network = NetworkReachability::NotReachable;
        boot("menu");
        engine->frame();
        (comp<HousePromotions>("Promo")->*presses[i])();
        EXPECT_TRUE(opener->opened().empty()) << i;
        app->network = NetworkReachability::ViaLocalAreaNetwork;
        (comp<HousePromotions>("Promo")->*presses[i])();
        ASSERT_EQ(opener->opened().size(), 1u) << i;
        const std::string& address = opener->opened()[0];
        EXPECT_EQ(address.rfind(std::string(build_settings::kPromotedTitles[i]), 0), 0u) << i;
        EXPECT_NE(address.find("&referrer=utm_source%3D"), std::string::npos);
        EXPECT_EQ(address, HousePromotions::titleAddress(i));
    }
}

}  // namespace
}  // namespace qv
