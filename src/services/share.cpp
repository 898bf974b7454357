/*
 * Builds an Android send intent field by field through the bridge and starts it from the current
 * activity. The constructor fills both texts from the build settings, and shareText() is
 * registered by name as the handler. With no intent or no activity, nothing is started.
 */
#include "services/share.h"

#include "game_data/build_settings.h"
#include "platform/core/reflection.h"
#include "platform/services/android_bridge.h"

namespace qv {

Share::Share() : subject(build_settings::kGameTitle), body(build_settings::kStoreUrl) {}

void Share::describe(ClassInfo<Share>& c) {
    c.method("shareText", &Share::shareText);
}

void Share::shareText() {
    AndroidBridge& bridge = androidBridge(engine());
    std::shared_ptr<JavaObject> intent = bridge.newObject(android::kIntentClass);
    if (!intent) return;  // the bridge has logged why
    // The action and the extra keys are read from the Intent class's own static fields, so their
    // values are not repeated here.
    intent->call("setAction", {bridge.getStatic(android::kIntentClass, "ACTION_SEND")});
    intent->call("setType", {std::string("text/plain")});
    intent->call("putExtra", {bridge.getStatic(android::kIntentClass, "EXTRA_SUBJECT"), subject});
    intent->call("putExtra", {bridge.getStatic(android::kIntentClass, "EXTRA_TEXT"), body});
    // Started directly, not through a chooser: the platform picks or asks.
    if (std::shared_ptr<JavaObject> activity = bridge.currentActivity())
        activity->call("startActivity", {intent});
}

}  // namespace qv
