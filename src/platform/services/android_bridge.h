#pragma once
// A bridge from the game to Android classes, shaped as the game uses it: create an instance of
// a named class, read a class's static fields, call methods on an instance, and reach the
// running activity. On the desktop only the pieces the game needs exist: android.content.Intent
// and an activity whose startActivity with the send action copies the shared subject and text
// to the clipboard and tells the player so.
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

class Engine;
class JavaObject;
class Notices;

using JavaValue = std::variant<std::monostate, bool, int, std::string, std::shared_ptr<JavaObject>>;

// A value as text for logs and recordings: strings quoted, objects by class name.
std::string describeJavaValue(const JavaValue& v);

class JavaObject {
public:
    virtual ~JavaObject() = default;
    virtual const std::string& className() const = 0;
    // Calls a method by name; an unknown method logs an error and answers nothing.
    virtual JavaValue call(const std::string& method, const std::vector<JavaValue>& args) = 0;
};

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    // Null (and a log line) for a class the bridge does not know.
    virtual std::shared_ptr<JavaObject> newObject(const std::string& className,
                                                  const std::vector<JavaValue>& args = {}) = 0;
    // Nothing (and a log line) for an unknown class or field.
    virtual JavaValue getStatic(const std::string& className, const std::string& field) = 0;
    virtual std::shared_ptr<JavaObject> currentActivity() = 0;
};

// The engine's bridge, or the desktop one when none was provided.
AndroidBridge& androidBridge(Engine& engine);

namespace android {
inline constexpr const char* kIntentClass = "android.content.Intent";
inline constexpr const char* kActionSend = "android.intent.action.SEND";
inline constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";
inline constexpr const char* kExtraText = "android.intent.extra.TEXT";
}  // namespace android

// The desktop's intent: what was set on it.
class DesktopIntent : public JavaObject {
public:
    std::string action, type;
    std::vector<std::pair<std::string, std::string>> extras;  // in the order put

    const std::string& className() const override;
    JavaValue call(const std::string& method, const std::vector<JavaValue>& args) override;
    // The value of an extra, or "" when absent.
    std::string extra(const std::string& key) const;
    // Set by call(): methods return the intent itself, as Android's builders do.
    std::weak_ptr<JavaObject> self;
};

class DesktopAndroidBridge : public AndroidBridge {
public:
    // A share tells the player what it did through `notices` (none: only the log says it).
    explicit DesktopAndroidBridge(std::shared_ptr<Notices> notices = nullptr)
        : notices_(std::move(notices)) {}
    std::shared_ptr<JavaObject> newObject(const std::string& className,
                                          const std::vector<JavaValue>& args = {}) override;
    JavaValue getStatic(const std::string& className, const std::string& field) override;
    std::shared_ptr<JavaObject> currentActivity() override;

    // What the last share put on the clipboard (also kept when no window owns a clipboard).
    const std::string& clipboard() const { return clipboard_; }
    int sharesStarted() const { return shares_; }

private:
    friend class DesktopActivity;
    void share(const DesktopIntent& intent);
    std::shared_ptr<JavaObject> activity_;
    std::shared_ptr<Notices> notices_;
    std::string clipboard_;
    int shares_ = 0;
};

// Records every call in order, as text lines such as
//   new android.content.Intent()
//   static android.content.Intent.ACTION_SEND
//   android.content.Intent.setAction("android.intent.action.SEND")
// and keeps the intents it made so tests can look into them.
class RecordingAndroidBridge : public AndroidBridge {
public:
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<DesktopIntent>> intents;
    std::vector<std::shared_ptr<JavaObject>> started;  // intents given to startActivity

    std::shared_ptr<JavaObject> newObject(const std::string& className,
                                          const std::vector<JavaValue>& args = {}) override;
    JavaValue getStatic(const std::string& className, const std::string& field) override;
    std::shared_ptr<JavaObject> currentActivity() override;

private:
    std::shared_ptr<JavaObject> activity_;
};

}  // namespace qv
