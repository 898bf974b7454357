/*
 * Holds the process-wide asset and component type tables and decodes the JSON values that name
 * colours, objects, components and handlers. The registry owns each TypeInfo by name and finds the
 * same object by C++ type. A decoder that fails returns false and leaves the reason in ctx.error.
 * The reference decoders split "@id#Type", ask the FieldContext whether the names resolve, and
 * fetch live objects only outside a dry run, so the same code both validates a scene and builds
 * it.
 */
#include "platform/core/reflection.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/core/log.h"

namespace qv {

// Recursive, so a thread that already holds it can lock it again.
std::recursive_mutex& Assets::mutex() {
    static std::recursive_mutex m;
    return m;
}
std::unordered_map<std::type_index, Assets::AnyLoader>& Assets::loaders() {
    static std::unordered_map<std::type_index, AnyLoader> l;
    return l;
}
std::unordered_map<std::string, std::shared_ptr<void>>& Assets::cacheMap() {
    static std::unordered_map<std::string, std::shared_ptr<void>> c;
    return c;
}
std::unordered_map<std::string, std::string>& Assets::failures() {
    static std::unordered_map<std::string, std::string> f;
    return f;
}
void Assets::reportFailure(const std::string& key, const std::string& name,
                           const std::string& reason) {
    failures()[key] = reason;
    log::errorf("cannot load '{}': {}", name, reason);
}
void Assets::forgetFailures(const std::string& typePrefix) {
    // The bar ends the type part of a key, so forgetting "Tex" leaves "Texture|a" in place. rfind
    // with position 0 only tests the start of the key.
    const std::string prefix = typePrefix + "|";
    auto& f = failures();
    for (auto it = f.begin(); it != f.end();)
        it = it->first.rfind(prefix, 0) == 0 ? f.erase(it) : std::next(it);
}
namespace {
std::string& assetRoot() {
    static std::string r = "assets";
    return r;
}
}  // namespace
void Assets::setRoot(std::string root) {
    assetRoot() = std::move(root);
}
const std::string& Assets::root() {
    return assetRoot();
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
    auto it = fields.find(n);
    return it == fields.end() ? nullptr : &it->second;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
}

bool TypeInfo::derivesFrom(const TypeInfo* other) const {
    // Null stands for any type, as it does in FieldContext::hasComponent, so everything derives
    // from it. A type also counts as derived from itself.
    if (!other || other == this) return true;
    for (const TypeInfo* b : bases)
        if (b->derivesFrom(other)) return true;
    return false;
}

Registry& Registry::get() {
    static Registry r;
    return r;
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::findFor(const Component* c) const {
    if (!c) return nullptr;
    // typeid of the dereferenced pointer gives the object's actual class. Only that exact class is
    // looked up; its bases are not tried.
    if (const TypeInfo* t = find(typeid(*c))) return t;
    return nullptr;
}

std::string readableTypeName(std::type_index type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. If
    // demangling fails, the raw type name is returned.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

TypeInfo& Registry::add(std::unique_ptr<TypeInfo> info) {
    // Both clashes are checked before either map changes, so a throw leaves the registry as it
    // was.
    if (const TypeInfo* known = find(info->name))
        throw RegistrationError("type name '" + info->name + "' is registered twice, for " +
                                readableTypeName(known->type) + " and " +
                                readableTypeName(info->type));
    if (const TypeInfo* known = find(info->type))
        throw RegistrationError(readableTypeName(info->type) + " is registered twice, as '" +
                                known->name + "' and '" + info->name + "'");
    // The TypeInfo stays at this address when ownership moves into the map and when the map grows,
    // which keeps the pointers in byType_ and in other types' bases valid.
    TypeInfo* raw = info.get();
    byType_.emplace(raw->type, raw);
    byName_[raw->name] = std::move(info);
    return *raw;
}

// The order is that of a hash map, so callers must not depend on it.
std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

bool decodeFailed(FieldContext& ctx, const std::string& what, const Json& j) {
    std::string shown = j.dump();
    // A dump of 61 characters or more becomes its first 57 plus "...", 60 in all.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    ctx.error = "expected " + what + ", got " + shown;
    return false;
}

bool FieldCodec<glm::vec4>::decode(const Json& j, glm::vec4& v, FieldContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // sscanf ignores trailing text, so the exact length is checked too. "#ff8000" reads as
        // 255, 128, 0 with alpha left at 255, which gives about (1, 0.5, 0, 1).
        const bool ok =
            (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
            (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
        if (!ok) return decodeFailed(c, "a colour \"#rrggbb\"", j);
        v = glm::vec4(r, g, b, a) / 255.0f;
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        // Three numbers are a colour without alpha, which becomes opaque.
        glm::vec3 rgb;
        if (!decodeVec<3>(j, &rgb.x, c)) return false;
        v = glm::vec4(rgb, 1.0f);
        return true;
    }
    return decodeVec<4>(j, &v.x, c);
}

namespace {
bool parseRef(const Json& j, std::string& id, std::string& type, FieldContext& ctx) {
    if (!j.is_string()) return decodeFailed(ctx, "a reference \"@id\"", j);
    const std::string s = j.get<std::string>();
    if (s.size() < 2 || s[0] != '@') return decodeFailed(ctx, "a reference \"@id\"", j);
    const auto hash = s.find('#');
    // For "@car#Motor" the hash is at 4, so the id is the 3 characters from position 1, "car", and
    // the type is "Motor". Without a hash the type is left empty and the caller decides what that
    // means.
    id = s.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
    type = hash == std::string::npos ? "" : s.substr(hash + 1);
    return true;
}
}  // namespace

bool FieldCodec<Ref<GameObject>>::decode(const Json& j, Ref<GameObject>& v, FieldContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    std::string id, type;
    if (!parseRef(j, id, type, ctx)) return false;
    if (!ctx.hasObject(id)) {
        ctx.error = "reference to unknown object '" + id + "'";
        return false;
    }
    // In a dry run there is no live object to point to, so a valid id leaves v untouched.
    if (!ctx.dryRun()) v.reset(ctx.object(id));
    return true;
}

// Success can still leave out null, for a JSON null or in a dry run, so callers must allow for it.
bool decodeComponentRef(const Json& j, const TypeInfo* wanted, Component*& out, FieldContext& ctx) {
    out = nullptr;
    if (j.is_null()) return true;
    std::string id, type;
    if (!parseRef(j, id, type, ctx)) return false;
    if (!ctx.hasObject(id)) {
        ctx.error = "reference to unknown object '" + id + "'";
        return false;
    }
    // A type written in the reference replaces the wanted one, which is why the Ref<T> codec casts
    // the result afterwards. If neither is known, t stays null and any component matches.
    const TypeInfo* t = wanted;
    if (!type.empty()) {
        t = Registry::get().find(type);
        if (!t) {
            ctx.error = "reference to unknown component type '" + type + "'";
            return false;
        }
    }
    if (!ctx.hasComponent(id, t)) {
        ctx.error = "object '" + id + "' has no component " + (t ? t->name : std::string("at all"));
        return false;
    }
    if (ctx.dryRun()) return true;
    GameObject* o = ctx.object(id);
    // The first match in the object's component order wins. Reaching the end means the context
    // reported a component that the live object doesn't carry.
    for (auto& c : o->components())
        if (!t || (t->isInstance && t->isInstance(c.get()))) {
            out = c.get();
            return true;
        }
    ctx.error = "object '" + id + "' has no component " + (t ? t->name : std::string("at all"));
    return false;
}

bool MethodCall::operator()() const {
    // The handle reads as empty once the component is destroyed, so a late call returns false
    // instead of touching freed memory.
    Component* c = target.get();
    if (!c || !info) return false;
    info->call(*c);
    return true;
}

bool FieldCodec<MethodCall>::decode(const Json& j, MethodCall& v, FieldContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("method") ||
        !j["method"].is_string())
        return decodeFailed(ctx, "{\"target\": \"@id#Type\", \"method\": \"name\"}", j);
    std::string id, type;
    // Parsed here first, so a null target is an error, although decodeComponentRef accepts null.
    if (!parseRef(j["target"], id, type, ctx)) return false;
    // The method is looked up in this type, so the target has to name it; an "@id" alone is not
    // enough.
    const TypeInfo* t = Registry::get().find(type);
    if (!t) {
        ctx.error = "handler target needs a known component type, got '" + type + "'";
        return false;
    }
    const std::string method = j["method"].get<std::string>();
    // Inherited methods are found as well, because inherits() copies them into the derived type.
    const MethodInfo* m = t->method(method);
    if (!m) {
        ctx.error = "unknown method '" + method + "' of " + type;
        return false;
    }
    Component* c = nullptr;
    if (!decodeComponentRef(j["target"], t, c, ctx)) return false;
    // In a dry run c is null and the target stays empty, but the type, method and component have
    // all been checked. v is written only after every check has passed.
    v.target.reset(c);
    v.method = method;
    v.info = m;
    return true;
}

}  // namespace qv
