#pragma once
// The keys a JSON data file (a course, a course theme) may have, written once as a table, and
// a check of a document against it. A misspelt key would otherwise be dropped without a word
// and a value of the wrong type read as a default, so both are errors that name the key by its
// path in the document: "'terrain.amplitude': expected a number, got \"high\"". Values are
// decoded by the scene field codecs, so they take the notation scene files use.
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace qv {

enum class JsonType {
    Number,
    Integer,  // 32-bit
    Count,    // unsigned 32-bit
    Boolean,
    String,
    Vec3,    // [x, y, z]
    Colour,  // "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a]
    StringList,
    Vec3List,
    Object,      // with the keys in `fields`
    ObjectList,  // each item with the keys in `fields`
    AnyObject,   // any keys: its reader checks them
    AnyObjectList,
};

struct JsonKey {
    enum Presence { Optional, Required };
    JsonKey(const char* keyName, JsonType keyType, Presence p = Optional,
            std::vector<JsonKey> keyFields = {})
        : name(keyName), type(keyType), required(p == Required), fields(std::move(keyFields)) {}

    const char* name;
    JsonType type;
    bool required;
    std::vector<JsonKey> fields;
};

using JsonSchema = std::vector<JsonKey>;

// Decodes plain values: data files hold no references to objects.
class PlainFieldContext : public FieldContext {
public:
    bool dryRun() const override { return true; }
    GameObject* object(const std::string&) override { return nullptr; }
    bool hasObject(const std::string&) const override { return false; }
    bool hasComponent(const std::string&, const TypeInfo*) const override { return false; }
};

// Checks that `doc` is an object with only the keys of `schema` (and "comment"), each of its
// type, and every required one present. On failure `error` is "'path': reason", the path
// starting at `where` ("" for the document itself).
bool checkJson(const Json& doc, const JsonSchema& schema, const std::string& where,
               std::string& error);

// obj[key] of a checked document, decoded as a scene field of type V; `fallback` when absent.
template <class V>
V checkedValue(const Json& obj, const char* key, V fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    PlainFieldContext ctx;
    V v = fallback;
    FieldCodec<V>::decode(*it, v, ctx);
    return v;
}

}  // namespace qv
