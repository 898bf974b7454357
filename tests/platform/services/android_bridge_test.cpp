/*
 * Drives the desktop Android bridge as a share action would: ask it for an intent, fill the intent
 * through calls by method name, then pass it to startActivity on the current activity. A send
 * intent ends as text on the bridge's clipboard and one more started share. Names the bridge does
 * not know are logged and get an empty answer instead of an exception.
 */
#include "platform/services/android_bridge.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace qv {
namespace {

using ObjectPtr = std::shared_ptr<JavaObject>;

// An unknown field comes back as monostate, on which std::get throws, so a misspelt name fails the
// test at once.
std::string staticString(AndroidBridge& b, const char* field) {
    JavaValue v = b.getStatic(android::kIntentClass, field);
    return std::get<std::string>(v);
}

TEST(DesktopAndroidBridge, ASendIntentCopiesSubjectAndTextToTheClipboard) {
    auto capture = std::make_shared<CaptureSink>();
    log::addSink(capture);
    DesktopAndroidBridge bridge;
    ObjectPtr intent = bridge.newObject(android::kIntentClass);
    ASSERT_TRUE(intent);
    intent->call("setAction", {staticString(bridge, "ACTION_SEND")});
    intent->call("setType", {std::string("text/plain")});
    intent->call("putExtra", {staticString(bridge, "EXTRA_SUBJECT"), std::string("Quorvane")});
    intent->call("putExtra",
                 {staticString(bridge, "EXTRA_TEXT"), std::string("https://x.example")});
    bridge.currentActivity()->call("startActivity", {intent});
    log::removeSink(capture);
    // Subject first, then the text, joined by a newline.
    EXPECT_EQ(bridge.clipboard(), "Quorvane\nhttps://x.example");
    EXPECT_EQ(bridge.sharesStarted(), 1);
    EXPECT_TRUE(capture->contains("Copied to the clipboard: Quorvane"));
}

TEST(DesktopAndroidBridge, UnknownClassesFieldsAndMethodsAreLoggedAndAnswerNothing) {
    auto capture = std::make_shared<CaptureSink>();
    log::addSink(capture);
    DesktopAndroidBridge bridge;
    EXPECT_FALSE(bridge.newObject("android.widget.Toast"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        bridge.getStatic(android::kIntentClass, "ACTION_VIEW")));
    ObjectPtr intent = bridge.newObject(android::kIntentClass);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(intent->call("addFlags", {1})));
    // An intent that is not a send starts nothing.
    bridge.currentActivity()->call("startActivity", {intent});
    log::removeSink(capture);
    EXPECT_EQ(bridge.sharesStarted(), 0);
    // Four requests lead to four lines: the class, the field, the method, and the start of an
    // intent that never had its action set.
    EXPECT_EQ(capture->lines().size(), 4u);
}

TEST(DesktopAndroidBridge, IntentBuildersAnswerTheIntentItself) {
    DesktopAndroidBridge bridge;
    ObjectPtr intent = bridge.newObject(android::kIntentClass);
    JavaValue r = intent->call("setType", {std::string("text/plain")});
    // The same pointer comes back, so chained builder calls all act on one intent.
    EXPECT_EQ(std::get<ObjectPtr>(r), intent);
}

}  // namespace
}  // namespace qv
