#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace qv {

class Engine;

class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    // Exact, case-sensitive.
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // First activation wakes the components (awake, then onEnable) at once; later activations
    // run onEnable; deactivation runs onDisable and ends the components' routines.
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    // Rises with every object the engine creates: the order of Engine::objects().
    std::uint64_t creationOrder() const { return creationOrder_; }

    // Scene this object belongs to; kKeptScene once kept across loads.
    int sceneId() const { return sceneId_; }
    static constexpr int kKeptScene = 0;

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        static_cast<Component*>(raw)->hooks_ = detail::hookMask<T>();
        attach(std::move(c), typeid(T));
        return raw;
    }
    // Adds a component by its registered type name; null (and a log line) when unknown.
    Component* addComponent(const std::string& typeName);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy()) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o;
             o = o->transform_.parent() ? &o->transform_.parent()->gameObject() : nullptr)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* componentByTypeName(const std::string& typeName) const;
    // Rises whenever what getComponent finds may change: a component added, removed or marked
    // for destruction.
    std::uint64_t componentsVersion() const { return componentsVersion_; }

    // "Root/Child/Leaf" from the top of the hierarchy.
    std::string path() const;

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> c, const std::type_info& type);
    void onParentChanged();
    void refreshHierarchy(bool parentActive);

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool everActive_ = false;
    bool removing_ = false;  // Engine::removeNow is tearing it down (hooks may re-enter)
    int sceneId_ = 1;
    std::uint64_t creationOrder_ = 0;
    std::uint64_t componentsVersion_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// What getComponent<T>() on a component's own object finds, kept until that object's components
// change: for a component that asks for a sibling every step.
template <class T>
class SiblingComponent {
public:
    T* get(const Component& self) const {
        const GameObject& o = self.gameObject();
        if (o.componentsVersion() != version_) {
            found_ = o.getComponent<T>();
            version_ = o.componentsVersion();
        }
        return found_;
    }

private:
    mutable T* found_ = nullptr;
    mutable std::uint64_t version_ = ~std::uint64_t(0);
};

}  // namespace qv
