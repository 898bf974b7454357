/*
 * Carries changes of activity, parenting and components to the engine. setActive and
 * onParentChanged both feed refreshHierarchy, which works out an object's effective state from its
 * parent's and passes it down the tree. Components enter through attach, which binds owner and
 * type info before the engine hears of them; invoke later looks up methods by name in that type
 * info. Routines and delayed calls go to the engine's scheduler under the component that asked for
 * them.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (engine_->building()) return;  // woken in file order once the scene is built
    const Transform* p = transform_.parent();
    refreshHierarchy(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::onParentChanged() {
    if (engine_->building()) return;
    const Transform* p = transform_.parent();
    refreshHierarchy(p ? p->gameObject().activeInHierarchy() : true);
}

// Tells the engine only when the combined state flips: under a parent switched off, a child that
// was already off itself gets no call. An object marked for destruction stops the walk, so its
// children are not visited through it.
void GameObject::refreshHierarchy(bool parentActive) {
    if (markedForDestroy_) return;
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        // Stored before the engine is called, so that a hook reading the state or calling
        // setActive works from the new value.
        activeInHierarchy_ = now;
        if (now) {
            everActive_ = true;
            engine_->onActivated(*this);
        } else {
            engine_->onDeactivated(*this);
        }
    }
    // A hook above may have changed the hierarchy; read the children afresh.
    const auto children = transform_.children();
    // Passes the member rather than `now`, since a hook may have switched this object again. The
    // list is a copy, so hooks that reparent children do not disturb the loop.
    for (Transform* c : children) c->gameObject().refreshHierarchy(activeInHierarchy_);
}

void GameObject::attach(std::unique_ptr<Component> c, const std::type_info& type) {
    // Owner and type must be set before onComponentAdded, because engine() and transform() go
    // through the owner. The type info may be null; invoke and typeName allow for that.
    c->gameObject_ = this;
    c->typeInfo_ = Registry::get().find(std::type_index(type));
    Component* raw = c.get();
    components_.push_back(std::move(c));
    ++componentsVersion_;
    engine_->onComponentAdded(*raw);
}

Component* GameObject::addComponent(const std::string& typeName) {
    const TypeInfo* t = Registry::get().find(typeName);
    if (!t || !t->create) {
        log::errorf("addComponent: unknown component type '{}' on '{}'", typeName, name_);
        return nullptr;
    }
    return t->create(*this);
}

Component* GameObject::componentByTypeName(const std::string& typeName) const {
    const TypeInfo* t = Registry::get().find(typeName);
    if (!t) return nullptr;
    for (auto& c : components_)
        if (!c->markedForDestroy() && t->isInstance(c.get())) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    const Transform* p = transform_.parent();
    return p ? p->gameObject().path() + "/" + name_ : name_;
}

Transform& Component::transform() const {
    return gameObject_->transform();
}
Engine& Component::engine() const {
    return gameObject_->engine();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy() && !markedForDestroy_;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awake, or on an inactive object, only the flag changes.
    if (!awoken_ || !gameObject_->activeInHierarchy() || markedForDestroy_) return;
    if (on && !enableHooked_) {
        // Set before the hook, so a setEnabled(false) made inside onEnable still gets its matching
        // onDisable.
        enableHooked_ = true;
        onEnable();
    } else if (!on && enableHooked_) {
        enableHooked_ = false;
        onDisable();
    }
}

std::uint64_t Component::startRoutine(Routine routine) {
    if (!gameObject_->activeInHierarchy() || markedForDestroy_) {
        log::errorf("startRoutine: '{}' is inactive; the routine does not run",
                    gameObject_->name());
        return 0;
    }
    return engine().scheduler().start(this, std::move(routine));
}

void Component::stopRoutine(std::uint64_t id) {
    engine().scheduler().stop(id);
}
void Component::stopAllRoutines() {
    engine().scheduler().stopAllOf(this);
}

void Component::invoke(const std::string& method, double seconds) {
    if (markedForDestroy_ || !*lifeToken()) return;  // on its way out: nothing more runs
    const MethodInfo* m = typeInfo_ ? typeInfo_->method(method) : nullptr;
    if (!m) {
        log::errorf("invoke: {} has no method '{}'", typeName().empty() ? "component" : typeName(),
                    method);
        return;
    }
    // The component may be gone when the call falls due, so the lambda holds a Ref and asks it
    // again then, instead of keeping `this`.
    Ref<Component> self(this);
    auto call = [self, m] {
        if (Component* c = self.get(); c && !c->markedForDestroy()) m->call(*c);
    };
    // Due in scaled game time; a negative delay counts as zero. At time 12, a delay of 1.5 falls
    // due at 13.5 and one of -3 at 12.
    engine().scheduler().invoke(this, method, call, engine().time() + (seconds < 0 ? 0 : seconds));
}

void Component::cancelInvoke(const std::string& method) {
    engine().scheduler().cancelInvokes(this, method);
}

bool Component::isInvoking(const std::string& method) const {
    return engine().scheduler().isInvoking(this, method);
}

std::string Component::typeName() const {
    return typeInfo_ ? typeInfo_->name : std::string();
}

}  // namespace qv
