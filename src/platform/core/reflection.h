#pragma once
// Fields and methods by name, through member pointers. Scene data sets fields, buttons call
// handlers and timed invocations name methods. Each component class describes itself once:
//   void GameManager::describe(ClassInfo<GameManager>& c) {
//       c.field("completepanel", &GameManager::completepanel).method("pause", &GameManager::pause);
//   }
// and one line in its folder's registration function registers it. Names are resolved when a
// scene loads; a name that does not exist fails the load with where it came from.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

using Json = nlohmann::json;
using Color = glm::vec4;

// Resolves "@id" and "@id#Type" while a scene is built. In a dry run (validation on the loading
// thread) nothing exists yet: the context only checks that the names would resolve.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    virtual bool dryRun() const = 0;
    // Live object for an id (null in a dry run).
    virtual GameObject* object(const std::string& id) = 0;
    virtual bool hasObject(const std::string& id) const = 0;
    // True when the object with `id` carries a component of `type` (or derived from it);
    // `type` null means any component.
    virtual bool hasComponent(const std::string& id, const TypeInfo* type) const = 0;
    std::string error;
};

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const Json&, FieldContext&)> set;
    std::function<bool(const Json&, FieldContext&)> check;  // decodes into scratch storage
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::function<Component*(GameObject&)> create;     // adds a new instance to an object
    std::function<bool(const Component*)> isInstance;  // dynamic type test
    std::map<std::string, FieldInfo> fields;
    std::map<std::string, MethodInfo> methods;
    std::vector<const TypeInfo*> bases;
    // Fields a scene must set for the component to work (checked by the scene validator).
    std::vector<std::string> required;

    const FieldInfo* field(const std::string& n) const;
    const MethodInfo* method(const std::string& n) const;
    bool derivesFrom(const TypeInfo* other) const;
};

// A type registered wrongly: one name for two classes, one class under two names, or a class
// that inherits from a base not registered before it (which would lose the base's fields).
// Registration runs at start-up, so the game stops there with this message.
class RegistrationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A C++ type's readable name ("qv::BoostZone"), for messages.
std::string readableTypeName(std::type_index type);

class Registry {
public:
    static Registry& get();
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* findFor(const Component* c) const;  // most derived registered type
    // Takes a described type; throws RegistrationError when its name or its class is taken.
    TypeInfo& add(std::unique_ptr<TypeInfo> info);
    std::vector<const TypeInfo*> all() const;

private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// --- decoding field values ---------------------------------------------------------------

template <class V, class = void>
struct FieldCodec;  // static bool decode(const Json&, V&, FieldContext&)

bool decodeFailed(FieldContext& ctx, const std::string& what, const Json& j);

template <>
struct FieldCodec<bool> {
    static bool decode(const Json& j, bool& v, FieldContext& ctx) {
        if (!j.is_boolean()) return decodeFailed(ctx, "a boolean", j);
        v = j.get<bool>();
        return true;
    }
};
template <>
struct FieldCodec<int> {
    static bool decode(const Json& j, int& v, FieldContext& ctx) {
        if (!j.is_number_integer()) return decodeFailed(ctx, "an integer", j);
        const auto wide = j.get<long long>();
        if (wide < INT32_MIN || wide > INT32_MAX || (j.is_number_unsigned() && wide < 0))
            return decodeFailed(ctx, "a 32-bit integer", j);
        v = static_cast<int>(wide);
        return true;
    }
};
template <>
struct FieldCodec<float> {
    static bool decode(const Json& j, float& v, FieldContext& ctx) {
        if (!j.is_number()) return decodeFailed(ctx, "a number", j);
        v = j.get<float>();
        return true;
    }
};
template <>
struct FieldCodec<double> {
    static bool decode(const Json& j, double& v, FieldContext& ctx) {
        if (!j.is_number()) return decodeFailed(ctx, "a number", j);
        v = j.get<double>();
        return true;
    }
};
template <>
struct FieldCodec<std::string> {
    static bool decode(const Json& j, std::string& v, FieldContext& ctx) {
        if (!j.is_string()) return decodeFailed(ctx, "a string", j);
        v = j.get<std::string>();
        return true;
    }
};
template <int N>
bool decodeVec(const Json& j, float* out, FieldContext& ctx) {
    if (!j.is_array() || j.size() != N) return decodeFailed(ctx, "an array of numbers", j);
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return decodeFailed(ctx, "an array of numbers", j);
        out[i] = j[i].get<float>();
    }
    return true;
}
template <>
struct FieldCodec<glm::vec2> {
    static bool decode(const Json& j, glm::vec2& v, FieldContext& c) {
        return decodeVec<2>(j, &v.x, c);
    }
};
template <>
struct FieldCodec<glm::vec3> {
    static bool decode(const Json& j, glm::vec3& v, FieldContext& c) {
        return decodeVec<3>(j, &v.x, c);
    }
};
template <>
struct FieldCodec<glm::vec4> {
    // Colours may also be written "#rrggbb" or "#rrggbbaa".
    static bool decode(const Json& j, glm::vec4& v, FieldContext& c);
};
template <>
struct FieldCodec<Ref<GameObject>> {
    static bool decode(const Json& j, Ref<GameObject>& v, FieldContext& ctx);
};

// "@id" (first component of the wanted type on that object) or "@id#Type".
bool decodeComponentRef(const Json& j, const TypeInfo* wanted, Component*& out, FieldContext& ctx);

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool decode(const Json& j, Ref<T>& v, FieldContext& ctx) {
        Component* c = nullptr;
        if (!decodeComponentRef(j, Registry::get().find(typeid(T)), c, ctx)) return false;
        if (ctx.dryRun()) return true;
        T* t = dynamic_cast<T*>(c);
        if (c && !t) {
            ctx.error = "component is not of the field's type";
            return false;
        }
        v.reset(t);
        return true;
    }
};
template <class T>
struct FieldCodec<Asset<T>> {
    static bool decode(const Json& j, Asset<T>& v, FieldContext& ctx) {
        if (j.is_null()) {
            v = {};
            return true;
        }
        if (!j.is_string()) return decodeFailed(ctx, "an asset name", j);
        std::string err;
        auto a = Assets::load<T>(j.get<std::string>(), err);
        if (!a) {
            ctx.error = err;
            return false;
        }
        v = a;
        return true;
    }
};
template <class V>
struct FieldCodec<std::vector<V>> {
    static bool decode(const Json& j, std::vector<V>& v, FieldContext& ctx) {
        if (!j.is_array()) return decodeFailed(ctx, "an array", j);
        std::vector<V> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<V>::decode(j[i], out[i], ctx)) {
                ctx.error = "item " + std::to_string(i) + ": " + ctx.error;
                return false;
            }
        v = std::move(out);
        return true;
    }
};

// A handler bound in scene data: {"target": "@id#Type", "method": "pause"}.
struct MethodCall {
    Ref<Component> target;
    std::string method;
    const MethodInfo* info = nullptr;
    // Calls the handler; false when the target is gone.
    bool operator()() const;
};
template <>
struct FieldCodec<MethodCall> {
    static bool decode(const Json& j, MethodCall& v, FieldContext& ctx);
};

// --- describing a class ------------------------------------------------------------------

template <class T>
class ClassInfo {
public:
    // `registry` is the one the type is registered in, where its bases are looked up.
    explicit ClassInfo(TypeInfo& info, const Registry& registry = Registry::get())
        : info_(info), registry_(registry) {}

    template <class M>
    ClassInfo& field(const std::string& name, M T::*member) {
        info_.fields[name] =
            FieldInfo{name,
                      [member](Component& c, const Json& j, FieldContext& ctx) {
                          return FieldCodec<M>::decode(j, static_cast<T&>(c).*member, ctx);
                      },
                      [](const Json& j, FieldContext& ctx) {
                          M scratch{};
                          return FieldCodec<M>::decode(j, scratch, ctx);
                      }};
        return *this;
    }
    ClassInfo& method(const std::string& name, void (T::*fn)()) {
        info_.methods[name] = MethodInfo{name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }};
        return *this;
    }
    // Marks fields that every scene must set on this component (the scene validator checks).
    ClassInfo& require(std::initializer_list<const char*> names) {
        for (const char* n : names) info_.required.emplace_back(n);
        return *this;
    }
    ClassInfo& require(std::string_view name) {
        info_.required.emplace_back(name);
        return *this;
    }
    // Takes over the fields and methods of a base class, which must be registered already.
    template <class B>
    ClassInfo& inherits() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* b = registry_.find(typeid(B));
        if (!b)
            throw RegistrationError("type '" + info_.name + "' (" + readableTypeName(typeid(T)) +
                                    ") inherits from " + readableTypeName(typeid(B)) +
                                    ", which is not registered yet: register the base first");
        for (auto& [n, f] : b->fields) info_.fields.emplace(n, f);
        for (auto& [n, m] : b->methods) info_.methods.emplace(n, m);
        info_.bases.push_back(b);
        return *this;
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
    const Registry& registry_;
};

template <class T>
concept Describable = requires(ClassInfo<T>& c) {
    T::describe(c);
};

// Registers T under `name` in `r`; T::describe(ClassInfo<T>&) is called when T has one.
// Registering the same class under the same name again changes nothing (registration functions
// may run more than once in a process); any other clash throws RegistrationError and registers
// nothing.
template <class T>
void registerType(Registry& r, const std::string& name) {
    if (const TypeInfo* known = r.find(name); known && known->type == typeid(T)) return;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info->create = [](GameObject& o) -> Component* { return o.addComponent<T>(); };
    info->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    ClassInfo<T> ci(*info, r);
    if constexpr (Describable<T>) T::describe(ci);
    r.add(std::move(info));
}

// The same, in the process's registry.
template <class T>
void registerType(const std::string& name) {
    registerType<T>(Registry::get(), name);
}

}  // namespace qv
