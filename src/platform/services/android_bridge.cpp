/*
 * Answers Java-style calls on the desktop, where classes, methods and fields are named by strings
 * and JavaValue carries arguments and results. To share, a caller gets an intent from newObject(),
 * fills it through call(), and passes it to startActivity() on the current activity, which hands
 * it to share() and so to the clipboard. The desktop bridge meets anything it does not know with
 * an error line and a null result. The recording bridge takes the same calls but writes them down
 * and shares nothing.
 */
#include "platform/services/android_bridge.h"

#include <SDL.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/notices.h"

namespace qv {

// Text for log lines and recorded calls. Strings are quoted, so the string "5" and the number 5
// read differently; an empty object pointer reads as null, just like a value that holds nothing.
std::string describeJavaValue(const JavaValue& v) {
    struct Visit {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const std::shared_ptr<JavaObject>& o) const {
            return o ? o->className() : "null";
        }
    };
    return std::visit(Visit{}, v);
}

namespace {

std::string describeArgs(const std::vector<JavaValue>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += describeJavaValue(args[i]);
    }
    return out;
}

// Null both for an index past the end and for a value that is not a string, so callers need to
// test only the pointer.
const std::string* asString(const std::vector<JavaValue>& args, std::size_t i) {
    return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

JavaValue intentStatic(const std::string& className, const std::string& field) {
    if (className == android::kIntentClass) {
        if (field == "ACTION_SEND") return std::string(android::kActionSend);
        if (field == "EXTRA_SUBJECT") return std::string(android::kExtraSubject);
        if (field == "EXTRA_TEXT") return std::string(android::kExtraText);
    }
    log::errorf("android bridge: no static field {}.{} on this platform", className, field);
    return {};
}

std::shared_ptr<DesktopIntent> makeIntent() {
    auto intent = std::make_shared<DesktopIntent>();
    // call() locks this to return the intent itself. It is a weak reference, so the intent does
    // not keep itself alive.
    intent->self = intent;
    return intent;
}

// The running activity on the desktop: it can only start send intents.
class DesktopActivityBase : public JavaObject {
public:
    const std::string& className() const override {
        static const std::string name = "com.quorvane.game.DesktopActivity";
        return name;
    }
};

}  // namespace

const std::string& DesktopIntent::className() const {
    static const std::string name = android::kIntentClass;
    return name;
}

JavaValue DesktopIntent::call(const std::string& method, const std::vector<JavaValue>& args) {
    const std::string* a = asString(args, 0);
    const std::string* b = asString(args, 1);
    // The exact argument count is part of each match, so a call with one argument too many ends in
    // the error branch even when the first ones fit.
    if (method == "setAction" && a && args.size() == 1) {
        action = *a;
    } else if (method == "setType" && a && args.size() == 1) {
        type = *a;
    } else if (method == "putExtra" && a && b && args.size() == 2) {
        extras.emplace_back(*a, *b);
    } else {
        log::errorf("android bridge: {}.{}({}) is not available on this platform", className(),
                    method, describeArgs(args));
        return {};
    }
    return self.lock();
}

// An absent key and an empty value both give an empty string, which share() treats as a part to
// leave out.
std::string DesktopIntent::extra(const std::string& key) const {
    for (auto& [k, v] : extras)
        if (k == key) return v;
    return {};
}

class DesktopActivity : public DesktopActivityBase {
public:
    // Keeps a plain reference, so the bridge must outlive every holder of this activity.
    explicit DesktopActivity(DesktopAndroidBridge& bridge) : bridge_(bridge) {}
    JavaValue call(const std::string& method, const std::vector<JavaValue>& args) override {
        if (method == "startActivity" && args.size() == 1) {
            auto* obj = std::get_if<std::shared_ptr<JavaObject>>(&args[0]);
            // A null object casts to null, so a null argument, an object of another class and an
            // intent with another action all end in the error line below.
            auto* intent = obj ? dynamic_cast<DesktopIntent*>(obj->get()) : nullptr;
            if (intent && intent->action == android::kActionSend) {
                bridge_.share(*intent);
                return {};
            }
        }
        log::errorf("android bridge: {}.{}({}) is not available on this platform", className(),
                    method, describeArgs(args));
        return {};
    }

private:
    DesktopAndroidBridge& bridge_;
};

std::shared_ptr<JavaObject> DesktopAndroidBridge::newObject(const std::string& className,
                                                            const std::vector<JavaValue>& args) {
    if (className == android::kIntentClass && args.empty()) return makeIntent();
    log::errorf("android bridge: cannot create {}({}) on this platform", className,
                describeArgs(args));
    return nullptr;
}

JavaValue DesktopAndroidBridge::getStatic(const std::string& className, const std::string& field) {
    return intentStatic(className, field);
}

std::shared_ptr<JavaObject> DesktopAndroidBridge::currentActivity() {
    if (!activity_) activity_ = std::make_shared<DesktopActivity>(*this);
    return activity_;
}

void DesktopAndroidBridge::share(const DesktopIntent& intent) {
    // The desktop has no share sheet: the clipboard is where a player can paste it anywhere.
    const std::string subject = intent.extra(android::kExtraSubject);
    const std::string text = intent.extra(android::kExtraText);
    // Subject "A" and text "B" give "A", a line break and "B"; if one is empty, the other stands
    // alone without the break.
    clipboard_ = subject.empty() ? text : text.empty() ? subject : subject + "\n" + text;
    ++shares_;
    // SDL's clipboard needs the video subsystem. Without it the call is skipped, and clipboard_
    // and shares_ still tell what was shared.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(clipboard_.c_str()) != 0) {
        log::errorf("share: the clipboard refused the text: {}", SDL_GetError());
        if (notices_) notices_->post("COULD NOT COPY TO THE CLIPBOARD.\nSHARE THIS: " + text);
        return;
    }
    log::infof("Copied to the clipboard: {}", subject.empty() ? text : subject);
    if (notices_) notices_->post("COPIED TO THE CLIPBOARD:\n" + clipboard_);
}

AndroidBridge& androidBridge(Engine& engine) {
    if (AndroidBridge* b = engine.service<AndroidBridge>()) return *b;
    // Created on the first call that finds no registered service, then reused by later such calls,
    // whichever engine they pass.
    static DesktopAndroidBridge desktop;
    return desktop;
}

// --- recording twin ------------------------------------------------------------------------

namespace {

class RecordedObject : public JavaObject {
public:
    // Appends to the bridge's own list by reference, so the bridge must outlive the wrapper.
    RecordedObject(std::shared_ptr<JavaObject> inner, std::vector<std::string>& calls)
        : inner_(std::move(inner)), calls_(calls) {}
    const std::string& className() const override { return inner_->className(); }
    JavaValue call(const std::string& method, const std::vector<JavaValue>& args) override {
        // Recorded before it is forwarded, so calls the inner object refuses are listed too.
        calls_.push_back(className() + "." + method + "(" + describeArgs(args) + ")");
        JavaValue r = inner_->call(method, args);
        // Builders answer the intent itself: hand back this recorded wrapper instead.
        if (auto* o = std::get_if<std::shared_ptr<JavaObject>>(&r); o && *o == inner_)
            return self.lock();
        return r;
    }
    // Weak, so the wrapper does not own itself. newObject() must set it right after creation, or
    // builder calls would answer with an empty pointer.
    std::weak_ptr<JavaObject> self;

private:
    std::shared_ptr<JavaObject> inner_;
    std::vector<std::string>& calls_;
};

// Keeps whatever object is passed to startActivity(), without looking at its class or action, and
// answers null to each call. Both lists belong to the bridge, which must outlive this object.
class RecordedActivity : public DesktopActivityBase {
public:
    RecordedActivity(std::vector<std::string>& calls,
                     std::vector<std::shared_ptr<JavaObject>>& started)
        : calls_(calls), started_(started) {}
    JavaValue call(const std::string& method, const std::vector<JavaValue>& args) override {
        calls_.push_back("activity." + method + "(" + describeArgs(args) + ")");
        if (method == "startActivity" && args.size() == 1)
            if (auto* o = std::get_if<std::shared_ptr<JavaObject>>(&args[0]))
                started_.push_back(*o);
        return {};
    }

private:
    std::vector<std::string>& calls_;
    std::vector<std::shared_ptr<JavaObject>>& started_;
};

}  // namespace

std::shared_ptr<JavaObject> RecordingAndroidBridge::newObject(const std::string& className,
                                                              const std::vector<JavaValue>& args) {
    calls.push_back("new " + className + "(" + describeArgs(args) + ")");
    // Unlike the desktop bridge, this refuses without an error line; the entry in calls is the
    // only trace.
    if (className != android::kIntentClass || !args.empty()) return nullptr;
    auto intent = makeIntent();
    // The bare intent is kept here while the caller gets the wrapper. Both lead to the same
    // object, so an action or extra set through the wrapper can be read from this list.
    intents.push_back(intent);
    auto wrapper = std::make_shared<RecordedObject>(intent, calls);
    wrapper->self = wrapper;
    return wrapper;
}

JavaValue RecordingAndroidBridge::getStatic(const std::string& className,
                                            const std::string& field) {
    calls.push_back("static " + className + "." + field);
    return intentStatic(className, field);
}

std::shared_ptr<JavaObject> RecordingAndroidBridge::currentActivity() {
    // Each request is listed, though the activity is created only once.
    calls.push_back("currentActivity");
    if (!activity_) activity_ = std::make_shared<RecordedActivity>(calls, started);
    return activity_;
}

}  // namespace qv
