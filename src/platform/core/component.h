#pragma once
// Components: the behaviour the engine calls at fixed moments. Every hook is empty by default.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace qv {

class Collider;
class Engine;
class GameObject;
class Transform;
class TypeInfo;

class Component : public Object {
public:
    ~Component() override = default;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onDestroy() {}
    // Whether the type overrides any trigger hook (the others need no report).
    bool takesTriggerReports() const;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    // Rises with every component added to the engine: within one object, the order of its list.
    std::uint64_t creationOrder() const { return creationOrder_; }

    // Routines and timed invocations; see routine.h. invoke() names a method registered for this
    // component's type; an unknown name is logged and ignored.
    std::uint64_t startRoutine(Routine routine);
    void stopRoutine(std::uint64_t id);
    void stopAllRoutines();
    void invoke(const std::string& method, double seconds);
    void cancelInvoke(const std::string& method = {});
    bool isInvoking(const std::string& method = {}) const;

    // The text a component shows (UI text), for state dumps; null for most components.
    virtual const std::string* displayedText() const { return nullptr; }
    // A JSON object whose keys join this object's entry in state dumps (a car's speed and
    // gear, its progress along the course); empty for most components.
    virtual std::string dumpState() const { return {}; }

    const TypeInfo* typeInfo() const { return typeInfo_; }
    // The name this component's type is registered under, or "" when it is not registered.
    std::string typeName() const;

private:
    friend class Engine;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableHooked_ = false;  // onEnable ran and onDisable has not yet
    std::uint8_t hooks_ = 0xff;  // per-frame hooks the type overrides (see hookMask)
    // Mirrors gameObject_->activeInHierarchy() so the per-frame loops read one cache line per
    // component; the Engine keeps it in step (checked by an assert in debug builds).
    bool objectActive_ = false;
    std::uint64_t creationOrder_ = 0;
};

namespace detail {
// The frame only visits components whose type overrides a per-frame hook, so a thousand
// objects without fixedUpdate cost the fixed step nothing. A hook that cannot be named from
// here (declared private) counts as overridden.
enum : std::uint8_t { kFixedHook = 1, kUpdateHook = 2, kLateHook = 4, kTriggerHook = 8 };
template <class T>
constexpr bool keepsDefaultFixed = requires {
    requires std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
};
template <class T>
constexpr bool keepsDefaultUpdate = requires {
    requires std::is_same_v<decltype(&T::update), void (Component::*)()>;
};
template <class T>
constexpr bool keepsDefaultLate = requires {
    requires std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
};
// Trigger reports go only to the components that take any of the three.
template <class T>
constexpr bool keepsDefaultTriggers = requires {
    requires std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>;
    requires std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>;
    requires std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>;
};
template <class T>
constexpr std::uint8_t hookMask() {
    return (keepsDefaultFixed<T> ? 0 : kFixedHook) | (keepsDefaultUpdate<T> ? 0 : kUpdateHook) |
           (keepsDefaultLate<T> ? 0 : kLateHook) | (keepsDefaultTriggers<T> ? 0 : kTriggerHook);
}
}  // namespace detail

inline bool Component::takesTriggerReports() const {
    return hooks_ & detail::kTriggerHook;
}

// A component with an enabled flag that scene data can set; the name marks game behaviours.
class Behaviour : public Component {};

}  // namespace qv
