#include <fstream>

#include "game_data/build_settings.h"
#include "platform/render/screenshot.h"
#include "services/share.h"
#include "services/take_screenshot.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

class ShareTest : public GameFixture {};

TEST_F(ShareTest, SendsOnePlainTextIntentWithExactlyTwoExtrasInOrder) {
    scene("menu", Json::array({object("ShareButton", Json::array({component("Share")}))}));
    boot("menu");
    engine->frame();
    comp<Share>("ShareButton")->shareText();
    const std::string store = std::string(build_settings::kStoreUrl);
    EXPECT_EQ(
        bridge->calls,
        (std::vector<std::string>{
            "new android.content.Intent()", "static android.content.Intent.ACTION_SEND",
            "android.content.Intent.setAction(\"android.intent.action.SEND\")",
            "android.content.Intent.setType(\"text/plain\")",
            "static android.content.Intent.EXTRA_SUBJECT",
            "android.content.Intent.putExtra(\"android.intent.extra.SUBJECT\", "
            "\"Quorvane\")",
            "static android.content.Intent.EXTRA_TEXT",
            "android.content.Intent.putExtra(\"android.intent.extra.TEXT\", \"" + store + "\")",
            "currentActivity", "activity.startActivity(android.content.Intent)"}));
    ASSERT_EQ(bridge->intents.size(), 1u);
    const DesktopIntent& intent = *bridge->intents[0];
    EXPECT_EQ(intent.action, "android.intent.action.SEND");
    EXPECT_EQ(intent.type, "text/plain");
    EXPECT_EQ(intent.extras.size(), 2u);
    ASSERT_EQ(bridge->started.size(), 1u);
    comp<Share>("ShareButton")->shareText();
    EXPECT_EQ(bridge->intents.size(), 2u);  // a new intent every press
}

TEST_F(ShareTest, OnTheDesktopTheShareLandsOnTheClipboard) {
    scene("menu", Json::array({object("ShareButton", Json::array({component("Share")}))}));
    boot("menu");
    auto desktop = std::make_shared<DesktopAndroidBridge>();
    engine->provide<AndroidBridge>(desktop);
    engine->frame();
    comp<Share>("ShareButton")->shareText();
    EXPECT_EQ(desktop->clipboard(), "Quorvane\n" + std::string(build_settings::kStoreUrl));
}

class ScreenshotTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene("menu", Json::array({object("Shots", Json::array({component("TakeScreenshot")}))}));
    }
    void existing(int n) {
        fs::create_directories(screenshotDirectory(*engine));
        std::ofstream(fs::path(screenshotDirectory(*engine)) / TakeScreenshot::fileName(n)) << "x";
    }
    bool exists(int n) { return screenshotExists(*engine, TakeScreenshot::fileName(n)); }
    std::uintmax_t size(int n) {
        return fs::file_size(fs::path(screenshotDirectory(*engine)) / TakeScreenshot::fileName(n));
    }
    void pressF9() {
        input->pressOnce("f9");
        engine->frame();
    }
};

TEST_F(ScreenshotTest, NumbersSkipExistingFilesAndNothingIsOverwritten) {
    boot("menu");
    existing(1);
    existing(3);
    engine->frame();
    pressF9();
    EXPECT_TRUE(exists(2));
    EXPECT_FALSE(exists(4));
    pressF9();
    EXPECT_TRUE(exists(4));
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 4);
    EXPECT_EQ(size(1), 1u);
    EXPECT_EQ(size(3), 1u);
}

TEST_F(ScreenshotTest, HoldingTheKeyCapturesOnceAndAReloadedSceneStartsAgainFromOne) {
    boot("menu");
    engine->frame();
    input->hold("f9");
    engine->runFrames(10);
    input->release("f9");
    engine->frame();
    EXPECT_TRUE(exists(1));
    EXPECT_FALSE(exists(2));
    engine->scenes().load("menu");
    engine->frame();
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 0);
    pressF9();
    EXPECT_TRUE(exists(2));
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 2);
}

TEST_F(ScreenshotTest, NoKeyNoCapture) {
    boot("menu");
    engine->runFrames(5);
    input->pressOnce("f8");
    engine->frame();
    EXPECT_FALSE(exists(1));
}

}  // namespace
}  // namespace qv
