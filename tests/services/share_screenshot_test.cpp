/*
 * Checks what the share button sends out and what the F9 key writes. The share tests press
 * shareText() and read the result from whichever AndroidBridge the engine holds: the recorder that
 * boot provides, or a desktop one put in afterwards. The screenshot tests work on real files under
 * the engine's data folder, so the engine must be booted before a file is planted there. They hold
 * two rules: a numbered capture skips a name already taken, and no capture writes through a link.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include "game_data/build_settings.h"
#include "platform/render/screenshot.h"
#include "platform/ui/graphic.h"
#include "services/share.h"
#include "services/take_screenshot.h"
#include "support/game_fixture.h"
#include "support/notice_banner_object.h"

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
    // The recorder's calls are compared whole, so an extra, missing or reordered call fails. This
    // comes before the second press, which would add its own calls to the list.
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
    // Must follow boot, which provides the recording bridge; this one takes its place.
    engine->provide<AndroidBridge>(desktop);
    engine->frame();
    comp<Share>("ShareButton")->shareText();
    EXPECT_EQ(desktop->clipboard(), "Quorvane\n" + std::string(build_settings::kStoreUrl));
}

// A share with nothing on screen to show for it looks like a dead button: the banner says where
// the text went.
TEST_F(ShareTest, TheBannerSaysTheShareWentToTheClipboard) {
    // The banner sits on its own active object, while the text is a child of the inactive panel,
    // so the text shows only once the panel is opened.
    scene("menu", Json::array({object("ShareButton", Json::array({component("Share")})),
                               noticeBannerObject(), object("Notice", Json::array(), false),
                               textObject("NoticeText", "", "Notice")}));
    boot("menu");
    // The bridge gets the same Notices object that boot gave the engine, which is how the message
    // reaches the banner.
    engine->provide<AndroidBridge>(std::make_shared<DesktopAndroidBridge>(notices));
    engine->frame();
    EXPECT_FALSE(active("Notice"));
    comp<Share>("ShareButton")->shareText();
    engine->frame();
    EXPECT_TRUE(active("Notice"));
    EXPECT_EQ(comp<Text>("NoticeText")->text,
              "COPIED TO THE CLIPBOARD:\nQuorvane\n" + std::string(build_settings::kStoreUrl));
}

class ScreenshotTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene("menu", Json::array({object("Shots", Json::array({component("TakeScreenshot")}))}));
    }
    // Plants a one-byte file under number n; a size still 1 after a capture shows it was not
    // overwritten. Needs a booted engine for the folder, which may not exist yet.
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
    // The count is the last number used, not the number of captures: two presses took 2 and then
    // 4, as 3 was there already.
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 4);
    EXPECT_EQ(size(1), 1u);
    EXPECT_EQ(size(3), 1u);
}

TEST_F(ScreenshotTest, HoldingTheKeyCapturesOnceAndAReloadedSceneStartsAgainFromOne) {
    boot("menu");
    engine->frame();
    // One press held over ten frames must give one file, so the capture hangs on the key going
    // down and not on its being down.
    input->hold("f9");
    engine->runFrames(10);
    input->release("f9");
    engine->frame();
    EXPECT_TRUE(exists(1));
    EXPECT_FALSE(exists(2));
    engine->scenes().load("menu");
    engine->frame();
    // The reload resets the count to 0 but screenshot 1 is still on disk, so the next press passes
    // over it and takes 2.
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 0);
    pressF9();
    EXPECT_TRUE(exists(2));
    EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 2);
}

// Whatever stands at screenshot1.png (a link that leads nowhere or out of the folder, a folder
// of that name) is not a free number: F9 writes screenshot2.png, a plain file, and nothing is
// written where a link points.
TEST_F(ScreenshotTest, ANameWhereAnythingStandsIsTakenAndLinksAreNeverFollowed) {
    boot("menu");
    const fs::path shots = fs::path(engine->dataDir()) / "screenshots";
    const fs::path outside = fs::path(engine->dataDir()) / "outside";
    struct Case {
        const char* what;
        std::function<void()> place;  // puts the thing at screenshot1.png
    };
    const Case cases[] = {
        {"a dangling link",
         [&] { fs::create_symlink(outside / "planted.png", shots / "screenshot1.png"); }},
        {"a link to a file outside",
         [&] {
             std::ofstream(outside / "planted.png") << "keep";
             fs::create_symlink(outside / "planted.png", shots / "screenshot1.png");
         }},
        {"a link to a folder outside",
         [&] { fs::create_directory_symlink(outside, shots / "screenshot1.png"); }},
        {"a folder", [&] { fs::create_directory(shots / "screenshot1.png"); }},
    };
    for (const Case& c : cases) {
        // remove_all deletes a link itself and not what it points to. Both folders are emptied so
        // that each case starts with a single entry, at screenshot1.png.
        fs::remove_all(shots);
        fs::remove_all(outside);
        fs::create_directories(shots);
        fs::create_directories(outside);
        c.place();
        // symlink_status looks at the entry itself; status would follow the link and report a
        // dangling one as not found.
        const auto before = fs::symlink_status(shots / "screenshot1.png").type();
        engine->scenes().load("menu");  // numbering starts again from 1
        engine->frame();
        pressF9();
        EXPECT_EQ(comp<TakeScreenshot>("Shots")->screenshotCount, 2) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shots / "screenshot2.png"))) << c.what;
        EXPECT_GT(fs::file_size(shots / "screenshot2.png"), 8u) << c.what;
        EXPECT_EQ(fs::symlink_status(shots / "screenshot1.png").type(), before) << c.what;
        // A name that is a folder, or a link to one, could swallow the capture as a file inside
        // it.
        EXPECT_FALSE(fs::exists(shots / "screenshot1.png" / "screenshot1.png")) << c.what;
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(outside)) out.push_back(e.path().filename());
        const bool planted = std::string(c.what) == "a link to a file outside";
        EXPECT_EQ(out,
                  planted ? std::vector<std::string>{"planted.png"} : std::vector<std::string>{})
            << c.what;
        if (planted) EXPECT_EQ(fs::file_size(outside / "planted.png"), 4u) << "left as it was";
    }
}

// The write itself never follows a link either, for a link put in place after the name was
// found free (New) or a named capture over a link or through a linked folder (Replace).
TEST_F(ScreenshotTest, TheFileIsOpenedSoThatALinkIsNeverFollowed) {
    boot("menu");
    engine->frame();
    const fs::path shots = fs::path(screenshotDirectory(*engine));
    const fs::path outside = fs::path(engine->dataDir()) / "outside";
    struct Case {
        const char* name;
        ScreenshotFile how;
        bool written;  // a plain file now stands at the name
    };
    // late.png is a dangling link and linked is a link to a folder. New refuses a name that is
    // taken; Replace swaps the final link for a plain file, yet still refuses when a folder on the
    // way is a link.
    const Case cases[] = {
        {"late.png", ScreenshotFile::New, false},
        {"late.png", ScreenshotFile::Replace, true},  // the link is replaced, not followed
        {"linked/inner.png", ScreenshotFile::Replace, false},
        {"linked/inner.png", ScreenshotFile::New, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(shots);
        fs::remove_all(outside);
        fs::create_directories(shots);
        fs::create_directories(outside);
        fs::create_symlink(outside / "late.png", shots / "late.png");
        fs::create_directory_symlink(outside, shots / "linked");
        std::string err;
        EXPECT_EQ(captureScreenshot(*engine, c.name, err, c.how), c.written) << c.name << err;
        EXPECT_EQ(fs::is_regular_file(fs::symlink_status(shots / c.name)), c.written) << c.name;
        // The links point into this folder, so it stays empty unless a capture went through one.
        EXPECT_TRUE(fs::is_empty(outside)) << c.name << ": written through a link";
        if (!c.written) EXPECT_FALSE(err.empty()) << c.name;
    }
}

TEST_F(ScreenshotTest, NoKeyNoCapture) {
    boot("menu");
    engine->runFrames(5);
    // Idle frames and another key must leave number 1, the first that would be used, free.
    input->pressOnce("f8");
    engine->frame();
    EXPECT_FALSE(exists(1));
}

}  // namespace
}  // namespace qv
