/*
 * Turns scene JSON into a flat list of object specs, checks it, and builds live objects from it.
 * Parsing creates no game objects: Parser expands prefab instances in place, and then ids, parents
 * and field values are checked against the finished list. buildScene() relies on those checks, so
 * it needs a spec that passed parseSceneJson(). It creates all objects, links parents, creates all
 * components and sets fields last, because a field may refer to anything in the scene. A parse
 * failure gives null and a message; a field that fails during the build is logged and the build
 * goes on.
 */
#include "platform/scene/scene_loader.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {
namespace {

using Json = nlohmann::json;

bool readJsonFile(const std::string& path, Json& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    try {
        // The arguments are no callback, exceptions on, and comments allowed; the catch below
        // turns a syntax error into a message.
        out = Json::parse(in, nullptr, true, /*ignore_comments=*/true);
    } catch (const std::exception& e) {
        error = "'" + path + "' is not valid JSON: " + e.what();
        return false;
    }
    return true;
}

// An absent key succeeds and leaves v alone, so defaults, or a prefab's values, survive. The
// element types are tested first because get<float>() throws on anything that is not a number or
// boolean.
bool readVec3(const Json& o, const char* key, glm::vec3& v, std::string& err) {
    if (!o.contains(key)) return true;
    const Json& a = o[key];
    if (!a.is_array() || a.size() != 3 || !a[0].is_number() || !a[1].is_number() ||
        !a[2].is_number()) {
        err = std::string("'") + key + "' must be an array of three numbers";
        return false;
    }
    v = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
    return true;
}

// Reads the keys an object entry, a prefab instance and an override share. Keys that are absent
// leave `spec` as it is.
bool readIdentity(const Json& o, ObjectSpec& spec, std::string& err) {
    auto str = [&](const char* key, std::string& out) {
        if (!o.contains(key)) return true;
        if (!o[key].is_string()) {
            err = std::string("'") + key + "' must be a string";
            return false;
        }
        out = o[key].get<std::string>();
        return true;
    };
    if (!str("name", spec.name) || !str("tag", spec.tag)) return false;
    if (o.contains("active")) {
        if (!o["active"].is_boolean()) {
            err = "'active' must be a boolean";
            return false;
        }
        spec.active = o["active"].get<bool>();
    }
    // Stops at the first bad key. The spec may then be half updated, but callers give up the whole
    // parse.
    return readVec3(o, "position", spec.position, err) &&
           readVec3(o, "rotation", spec.rotation, err) && readVec3(o, "scale", spec.scale, err);
}

// A misspelt key ("positon") would otherwise be dropped without a word.
bool onlyKnownKeys(const Json& o, std::initializer_list<const char*> known, std::string& err) {
    for (auto& [k, v] : o.items()) {
        // "comment" is accepted in any entry checked here, so scene files can carry notes.
        bool ok = k == "comment";
        for (const char* n : known) ok = ok || k == n;
        if (!ok) {
            err = "unknown key '" + k + "'";
            return false;
        }
    }
    return true;
}

// Appends the objects of one file to a flat SceneSpec. objects() works out ids and parents,
// object() reads one entry, and prefabInstance() opens another file with a nested Parser and calls
// objects() again. The nested parser has its own file name for messages but writes to the same
// error string.
class Parser {
public:
    Parser(std::string file, std::string& error) : file_(std::move(file)), error_(error) {}

    bool objects(const Json& list, const std::string& idPrefix, const std::string& rootId,
                 int depth, SceneSpec& out);

private:
    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& objectName, const std::string& msg) {
        error_ = "scene '" + file_ + "': object '" + objectName + "': " + msg;
        return false;
    }
    bool object(const Json& o, const std::string& id, const std::string& parentId, int depth,
                SceneSpec& out);
    bool prefabInstance(const Json& o, const std::string& id, const std::string& name,
                        const std::string& parentId, int depth, SceneSpec& out);
    bool components(const Json& list, const std::string& objName, ObjectSpec& spec);

    std::string file_;
    std::string& error_;
};

// Appends to the spec's components and does not replace them, so components listed on a prefab
// instance are added to those the prefab's root already has.
bool Parser::components(const Json& list, const std::string& objName, ObjectSpec& spec) {
    if (!list.is_array()) return fail(objName, "'components' must be an array");
    for (const Json& c : list) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return fail(objName, "each component needs a \"type\"");
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* t = Registry::get().find(typeName);
        if (!t) return fail(objName, "unknown component type '" + typeName + "'");
        // A type can be registered without a create function. Refusing it here lets buildScene()
        // call create without a test.
        if (!t->create) return fail(objName, "component type '" + typeName + "' cannot be created");
        ComponentSpec cs;
        cs.type = t;
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) return fail(objName, "'enabled' must be a boolean");
            cs.enabled = c["enabled"].get<bool>();
        }
        if (c.contains("fields")) {
            if (!c["fields"].is_object())
                return fail(objName, "'fields' of " + typeName + " must be an object");
            cs.fields = c["fields"];
        }
        for (auto& [k, v] : c.items())
            if (k != "type" && k != "enabled" && k != "fields")
                return fail(objName, "unknown key '" + k + "' in component " + typeName +
                                         " (field values go under \"fields\")");
        // Later code uses the result of field() without a null test, both when checking values and
        // when building. That holds because names are checked here, and again where overrides add
        // fields.
        for (auto& [fname, v] : cs.fields.items())
            if (!t->field(fname))
                return fail(objName, "unknown field '" + fname + "' of " + typeName);
        spec.components.push_back(std::move(cs));
    }
    return true;
}

bool Parser::object(const Json& o, const std::string& id, const std::string& parentId, int depth,
                    SceneSpec& out) {
    // Used for messages, with the id standing in when the name is absent or not a string.
    const std::string name =
        o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : id;
    std::string err;
    if (!onlyKnownKeys(o,
                       {"id", "name", "tag", "active", "parent", "position", "rotation", "scale",
                        "components", "prefab", "overrides"},
                       err))
        return fail(name, err);
    // Must come before the "overrides" test, which would otherwise reject every instance that has
    // them.
    if (o.contains("prefab")) return prefabInstance(o, id, name, parentId, depth, out);
    if (o.contains("overrides")) return fail(name, "'overrides' belong to a prefab instance");

    ObjectSpec spec;
    spec.id = id;
    // The id is the default name; readIdentity() replaces it if the entry has one.
    spec.name = id;
    spec.parentId = parentId;
    if (!readIdentity(o, spec, err)) return fail(name, err);
    if (o.contains("components") && !components(o["components"], name, spec)) return false;
    out.objects.push_back(std::move(spec));
    return true;
}

// Expands the prefab's objects into out, then applies the instance's own keys to the root, then
// the overrides. Later steps win: an override of "." beats the same key on the instance entry.
bool Parser::prefabInstance(const Json& o, const std::string& id, const std::string& name,
                            const std::string& parentId, int depth, SceneSpec& out) {
    if (!o["prefab"].is_string()) return fail(name, "'prefab' must be a string");
    // Scene entries are at depth 0 and each prefab file adds 1, so an instance at depth 8 still
    // expands and one at depth 9 fails. This also ends a prefab that contains itself.
    if (depth > 8) return fail(name, "prefabs nest too deeply");
    const std::string prefabName = o["prefab"].get<std::string>();
    const std::string prefabFile = Assets::root() + "/prefabs/" + prefabName + ".json";
    Json prefab;
    std::string err;
    if (!readJsonFile(prefabFile, prefab, err))
        return fail(name, "prefab '" + prefabName + "': " + err);
    if (!prefab.is_object() || !prefab.contains("objects") || !prefab["objects"].is_array() ||
        prefab["objects"].empty())
        return fail(name, "prefab '" + prefabName + "' has no objects");
    // The prefab's root lands at this index, even if it is itself a prefab instance, because an
    // expansion appends its root first.
    const std::size_t first = out.objects.size();
    Parser inner(prefabFile, error_);
    // Instance "car1" of a prefab listing "body" and "wheel" yields the ids "car1" and
    // "car1/wheel".
    if (!inner.objects(prefab["objects"], id + "/", id, depth + 1, out)) return false;
    // The instance's own entry sets the root's place and identity.
    ObjectSpec& root = out.objects[first];
    // root refers into out.objects, so nothing may be appended to that list from here on. The
    // instance's parent replaces whatever parent the prefab file gave its root.
    root.parentId = parentId;
    if (!readIdentity(o, root, err)) return fail(name, err);
    if (o.contains("components") && !components(o["components"], name, root)) return false;
    if (!o.contains("overrides")) return true;
    const Json& ov = o["overrides"];
    if (!ov.is_object()) return fail(name, "'overrides' must be an object");
    const Json& rootEntry = prefab["objects"][0];
    const std::string rootLocal = rootEntry.contains("id") && rootEntry["id"].is_string()
                                      ? rootEntry["id"].get<std::string>()
                                      : std::string();
    // In instance "car1", the key "wheel" names "car1/wheel". Objects of a nested instance are
    // reached by path: "door/handle" names "car1/door/handle".
    for (auto& [local, change] : ov.items()) {
        // The prefab's root carries the instance's id: "." or its own local id names it.
        const std::string target = (local == "." || local == rootLocal) ? id : id + "/" + local;
        ObjectSpec* spec = nullptr;
        // Starts at this instance's first object, so an override cannot reach objects that were
        // parsed earlier.
        for (std::size_t i = first; i < out.objects.size(); ++i)
            if (out.objects[i].id == target) spec = &out.objects[i];
        if (!spec) return fail(name, "override names unknown prefab object '" + local + "'");
        if (!change.is_object()) return fail(name, "override of '" + local + "' must be an object");
        if (!onlyKnownKeys(change,
                           {"name", "tag", "active", "position", "rotation", "scale", "components"},
                           err) ||
            !readIdentity(change, *spec, err))
            return fail(name, "override of '" + local + "': " + err);
        if (!change.contains("components")) continue;
        if (!change["components"].is_object())
            return fail(name, "override of '" + local + "': 'components' must be an object");
        const std::string where = "override of '" + local + "': ";
        for (auto& [typeName, fields] : change["components"].items()) {
            // Components are matched by type name. The loop does not stop at a match, so of two
            // components with the same type the last one is changed.
            ComponentSpec* cs = nullptr;
            for (auto& c : spec->components)
                if (c.type->name == typeName) cs = &c;
            if (!cs)
                return fail(name, where + "prefab object '" + spec->name + "' has no component '" +
                                      typeName + "'");
            if (!fields.is_object())
                return fail(name, where + "component " + typeName + " must be an object");
            for (auto& [fname, v] : fields.items()) {
                // In an override "enabled" sits among the field names, whereas a component entry
                // keeps it beside "fields". It is handled before the field lookup.
                if (fname == "enabled") {
                    if (!v.is_boolean()) return fail(name, where + "'enabled' must be a boolean");
                    cs->enabled = v.get<bool>();
                    continue;
                }
                if (!cs->type->field(fname))
                    return fail(name, where + "unknown field '" + fname + "' of " + typeName);
                // Replaces the whole value of this field, or adds it; the component's other fields
                // keep the prefab's values.
                cs->fields[fname] = v;
            }
        }
    }
    return true;
}

// Runs over the list twice. The first pass checks the entries and collects their local ids, so
// that the second can rewrite references to objects further down the list. An empty rootId means
// the top-level scene, where ids stay as written.
bool Parser::objects(const Json& list, const std::string& idPrefix, const std::string& rootId,
                     int depth, SceneSpec& out) {
    if (!list.is_array()) {
        error_ = "scene '" + file_ + "': 'objects' must be an array";
        return false;
    }
    std::unordered_set<std::string> localIds;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& o = list[i];
        if (!o.is_object()) {
            error_ = "scene '" + file_ + "': object " + std::to_string(i) + " is not an object";
            return false;
        }
        if (!o.contains("id") || !o["id"].is_string()) {
            error_ = "scene '" + file_ + "': object '" + o.value("name", std::to_string(i)) +
                     "' has no \"id\"";
            return false;
        }
        localIds.insert(o["id"].get<std::string>());
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& o = list[i];
        const std::string local = o["id"].get<std::string>();
        // Inside a prefab the first object is the root and takes the instance's id.
        const std::string id = (!rootId.empty() && i == 0) ? rootId : idPrefix + local;
        // Stays empty when "parent" is absent or null, which makes the object a top-level one.
        std::string parent;
        if (o.contains("parent") && !o["parent"].is_null()) {
            if (!o["parent"].is_string()) {
                error_ = "scene '" + file_ + "': object '" + o.value("name", local) +
                         "': 'parent' must be an object id";
                return false;
            }
            const std::string p = o["parent"].get<std::string>();
            const std::string firstLocal = list[0]["id"].get<std::string>();
            // With instance "car1" and first object "body", parent "body" becomes "car1" and
            // parent "wheel" becomes "car1/wheel".
            parent = (!rootId.empty() && p == firstLocal) ? rootId : idPrefix + p;
        }
        // The document is const, so references are rewritten in a copy.
        Json copy = o;
        if (!rootId.empty()) {
            // References to the prefab's own objects become references to this instance's.
            const std::string firstLocal = list[0]["id"].get<std::string>();
            // A std::function, because the lambda has to call itself for nested arrays and
            // objects.
            std::function<void(Json&)> fix = [&](Json& v) {
                if (v.is_string()) {
                    const std::string s = v.get<std::string>();
                    if (s.size() > 1 && s[0] == '@') {
                        // For instance "car1", "@wheel#Collider" splits into "wheel" and
                        // "#Collider" and becomes "@car1/wheel#Collider". Text after the '#' is
                        // kept as it is, and an id that is not local to this prefab leaves the
                        // string unchanged.
                        const auto hash = s.find('#');
                        const std::string rid =
                            s.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
                        const std::string rest = hash == std::string::npos ? "" : s.substr(hash);
                        if (rid == firstLocal)
                            v = "@" + rootId + rest;
                        else if (localIds.count(rid))
                            v = "@" + idPrefix + rid + rest;
                    }
                } else if (v.is_array() || v.is_object()) {
                    for (auto& item : v) fix(item);
                }
            };
            // The rewriting happens before object() runs, so values passed down to a nested prefab
            // instance already carry this instance's prefix.
            if (copy.contains("components")) fix(copy["components"]);
            if (copy.contains("overrides")) fix(copy["overrides"]);
        }
        if (!object(copy, id, parent, depth, out)) return false;
    }
    return true;
}

// Checks references without any live object.
class DryContext : public FieldContext {
public:
    // Keeps pointers into the spec's objects, so the spec must outlive the context and its list
    // must not grow meanwhile.
    explicit DryContext(const SceneSpec& s) {
        for (auto& o : s.objects) objects_[o.id] = &o;
    }
    bool dryRun() const override { return true; }
    GameObject* object(const std::string&) override { return nullptr; }
    bool hasObject(const std::string& id) const override { return objects_.count(id) != 0; }
    // A null type accepts any component, and a base type accepts components derived from it. An
    // object without components fails either way.
    bool hasComponent(const std::string& id, const TypeInfo* type) const override {
        auto it = objects_.find(id);
        if (it == objects_.end()) return false;
        for (auto& c : it->second->components)
            if (!type || c.type->derivesFrom(type)) return true;
        return false;
    }

private:
    std::unordered_map<std::string, const ObjectSpec*> objects_;
};

// Resolves ids to the objects buildScene() has created. Questions about components are answered
// from the spec through a DryContext, so both contexts give the same answer.
class LiveContext : public FieldContext {
public:
    LiveContext(const SceneSpec& s, std::unordered_map<std::string, GameObject*>& built)
        : dry_(s), built_(built) {}
    bool dryRun() const override { return false; }
    GameObject* object(const std::string& id) override {
        auto it = built_.find(id);
        return it == built_.end() ? nullptr : it->second;
    }
    bool hasObject(const std::string& id) const override { return built_.count(id) != 0; }
    bool hasComponent(const std::string& id, const TypeInfo* type) const override {
        return dry_.hasComponent(id, type);
    }

private:
    DryContext dry_;
    // A reference to the caller's map, which must outlive this context.
    std::unordered_map<std::string, GameObject*>& built_;
};

}  // namespace

namespace {
// Declared ahead so that the guarded function below can call it; the unnamed namespaces in one
// source file are the same namespace.
std::unique_ptr<SceneSpec> parseSceneJsonUnguarded(const Json& doc, const std::string& file,
                                                   const std::string& sceneName,
                                                   std::string& error);
}

// JSON access throws on an unexpected type, for example value("name", ...) on an entry whose name
// is a number. Such errors end up as an ordinary message here, and the half-built spec is freed.
std::unique_ptr<SceneSpec> parseSceneJson(const Json& doc, const std::string& file,
                                          const std::string& sceneName, std::string& error) {
    // Parsing runs on the loading thread, where an escaping exception would end the game.
    try {
        return parseSceneJsonUnguarded(doc, file, sceneName, error);
    } catch (const std::exception& e) {
        error = "scene '" + file + "': " + e.what();
        return nullptr;
    }
}

namespace {
// The checks run in a fixed order: duplicate ids, parent loops, unknown parents, then field
// values. They wait until all prefabs are expanded, since a reference may point to any object of
// the finished list.
std::unique_ptr<SceneSpec> parseSceneJsonUnguarded(const Json& doc, const std::string& file,
                                                   const std::string& sceneName,
                                                   std::string& error) {
    auto spec = std::make_unique<SceneSpec>();
    spec->name = sceneName;
    spec->file = file;
    if (!doc.is_object() || !doc.contains("objects")) {
        error = "scene '" + file + "': expected an object with \"objects\"";
        return nullptr;
    }
    Parser p(file, error);
    if (!p.objects(doc["objects"], "", "", 0, *spec)) return nullptr;
    std::unordered_set<std::string> ids;
    for (auto& o : spec->objects)
        if (!ids.insert(o.id).second) {
            error = "scene '" + file + "': object '" + o.name + "': duplicate id '" + o.id + "'";
            return nullptr;
        }
    // Ids are known to be unique by now, so each object has its own entry. The pointers stay valid
    // because the list no longer grows.
    std::unordered_map<std::string, const ObjectSpec*> byId;
    for (auto& o : spec->objects) byId[o.id] = &o;
    for (auto& o : spec->objects) {
        // A parent chain longer than the scene loops back on itself.
        const ObjectSpec* p = &o;
        // Without a loop, a scene of n objects has at most n - 1 steps up to the top. With A under
        // B and B under A, the count reaches 3, more than the 2 objects, and the walk stops with
        // an error.
        for (std::size_t steps = 0; p && !p->parentId.empty(); ++steps) {
            if (steps > spec->objects.size()) {
                error = "scene '" + file + "': object '" + o.name + "': its parents form a loop";
                return nullptr;
            }
            auto it = byId.find(p->parentId);
            // An unknown parent just ends the walk; the next loop reports it.
            p = it == byId.end() ? nullptr : it->second;
        }
    }
    for (auto& o : spec->objects)
        if (!o.parentId.empty() && !ids.count(o.parentId)) {
            error = "scene '" + file + "': object '" + o.name + "': unknown parent '" + o.parentId +
                    "'";
            return nullptr;
        }
    DryContext ctx(*spec);
    for (auto& o : spec->objects)
        for (auto& c : o.components)
            for (auto& [fname, value] : c.fields.items()) {
                const FieldInfo* f = c.type->field(fname);
                // The context is shared by all fields, so a message from an earlier one must not
                // linger.
                ctx.error.clear();
                if (!f->check(value, ctx)) {
                    error = "scene '" + file + "': object '" + o.name + "': field '" + fname +
                            "' of " + c.type->name + ": " + ctx.error;
                    return nullptr;
                }
            }
    return spec;
}
}  // namespace

std::unique_ptr<SceneSpec> parseSceneFile(const std::string& path, const std::string& sceneName,
                                          std::string& error) {
    Json doc;
    if (!readJsonFile(path, doc, error)) return nullptr;
    // The path also serves as the file name in the messages of the later steps.
    return parseSceneJson(doc, path, sceneName, error);
}

// Builds in separate passes over the spec and returns the new objects in spec order. The spec must
// stay unchanged during the call, as the passes keep pointers into it.
std::vector<GameObject*> buildScene(Engine& engine, const SceneSpec& spec) {
    std::unordered_map<std::string, GameObject*> built;
    std::vector<GameObject*> order;
    // The engine stays in building mode until the fields are set, and wakeBuilt() comes after
    // that, so objects wake with their values in place.
    engine.setBuilding(true);
    for (auto& o : spec.objects) {
        GameObject* g = engine.createObject(o.name);
        g->setTag(o.tag);
        g->setActive(o.active);
        built[o.id] = g;
        order.push_back(g);
    }
    for (std::size_t i = 0; i < spec.objects.size(); ++i) {
        const ObjectSpec& o = spec.objects[i];
        GameObject* g = order[i];
        // A second pass, because a parent may come later in the list than its child. The lookup
        // relies on the parser having rejected unknown parents: operator[] would insert a null
        // pointer for a missing id.
        if (!o.parentId.empty()) g->transform().setParent(&built[o.parentId]->transform(), false);
        g->transform().setLocalPosition(o.position);
        g->transform().setLocalEulerAngles(o.rotation);
        g->transform().setLocalScale(o.scale);
    }
    // Pairs each new component with its spec, so fields can be set once all components exist.
    std::vector<std::pair<Component*, const ComponentSpec*>> comps;
    for (std::size_t i = 0; i < spec.objects.size(); ++i)
        for (auto& c : spec.objects[i].components) {
            Component* made = c.type->create(*order[i]);
            made->setEnabled(c.enabled);
            comps.emplace_back(made, &c);
        }
    LiveContext ctx(spec, built);
    for (auto& [comp, cs] : comps)
        for (auto& [fname, value] : cs->fields.items()) {
            ctx.error.clear();
            // A failure here does not stop the build: the message is logged and the next field is
            // tried.
            if (!cs->type->field(fname)->set(*comp, value, ctx))
                log::errorf("scene '{}': object '{}': field '{}' of {}: {}", spec.file,
                            comp->gameObject().name(), fname, cs->type->name, ctx.error);
        }
    engine.setBuilding(false);
    engine.wakeBuilt(order);
    return order;
}

}  // namespace qv

namespace qv {
// Reports and does not fail, leaving the caller to decide what to do with the messages. Only the
// presence of the key counts, so a required field set to null is not listed. Fields supplied by a
// prefab or an override count too, since they have been merged into the spec by then.
std::vector<std::string> missingRequiredFields(const SceneSpec& spec) {
    std::vector<std::string> out;
    for (const ObjectSpec& o : spec.objects)
        for (const ComponentSpec& c : o.components)
            for (const std::string& f : c.type->required)
                if (!c.fields.contains(f))
                    out.push_back("object '" + o.name + "': " + c.type->name + "." + f + " is not set");
    return out;
}
}  // namespace qv
