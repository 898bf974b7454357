/*
 * Checks a JSON document against a table of keys and stops at the first fault. checkJson walks an
 * object's keys and hands each value to checkValue, which calls checkJson again for nested
 * objects, so the path grows on the way down: "terrain", then "terrain.amplitude". The failure
 * helpers write the error text and return false, which lets callers return their result directly.
 */
#include "platform/core/json_schema.h"

#include <cstdint>

namespace qv {
namespace {

std::string joined(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

bool failAt(const std::string& path, const std::string& reason, std::string& error) {
    error = "'" + path + "': " + reason;
    return false;
}

// "expected <what>, got <the value, shortened>", as the field codecs word it.
bool failExpected(const std::string& path, const char* what, const Json& v, std::string& error) {
    // The context serves only to collect the wording that decodeFailed puts in its error.
    PlainFieldContext ctx;
    decodeFailed(ctx, what, v);
    return failAt(path, ctx.error, error);
}

template <class V>
bool decodes(const Json& v, const std::string& path, std::string& error) {
    // The decoded value is thrown away; only success or the codec's error matters here.
    PlainFieldContext ctx;
    V scratch{};
    if (FieldCodec<V>::decode(v, scratch, ctx)) return true;
    return failAt(path, ctx.error, error);
}

bool checkValue(const Json& v, const JsonKey& key, const std::string& path, std::string& error) {
    switch (key.type) {
        case JsonType::Number:
            return decodes<float>(v, path, error);
        case JsonType::Integer:
            return decodes<int>(v, path, error);
        case JsonType::Count:
            // A whole number may be stored as unsigned or signed, so both forms are tested.
            // 4294967295 passes; 4294967296, -1 and 2.0, which is stored as floating point, do
            // not.
            if (v.is_number_unsigned() && v.get<std::uint64_t>() <= UINT32_MAX) return true;
            if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
                v.get<std::int64_t>() <= UINT32_MAX)
                return true;
            return failExpected(path, "a whole number from 0 to 4294967295", v, error);
        case JsonType::Boolean:
            return decodes<bool>(v, path, error);
        case JsonType::String:
            return decodes<std::string>(v, path, error);
        case JsonType::Vec3:
            return decodes<glm::vec3>(v, path, error);
        case JsonType::Colour:
            return decodes<glm::vec4>(v, path, error);
        case JsonType::StringList:
            return decodes<std::vector<std::string>>(v, path, error);
        case JsonType::Vec3List:
            return decodes<std::vector<glm::vec3>>(v, path, error);
        case JsonType::Object:
            return checkJson(v, key.fields, path, error);
        case JsonType::AnyObject:
            // failExpected is reached only for a non-object, and its false becomes the result.
            return v.is_object() || failExpected(path, "an object", v, error);
        case JsonType::ObjectList:
        case JsonType::AnyObjectList:
            if (!v.is_array()) return failExpected(path, "an array", v, error);
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Items are named by index from 0: the second item of "props" is "props[1]", and a
                // key inside it "props[1].name".
                const std::string item = path + "[" + std::to_string(i) + "]";
                if (key.type == JsonType::ObjectList) {
                    if (!checkJson(v[i], key.fields, item, error)) return false;
                } else if (!v[i].is_object()) {
                    return failExpected(item, "an object", v[i], error);
                }
            }
            return true;
    }
    return true;
}

}  // namespace

bool checkJson(const Json& doc, const JsonSchema& schema, const std::string& where,
               std::string& error) {
    // The document itself has an empty path, so the message shows "." for it.
    if (!doc.is_object()) return failExpected(where.empty() ? "." : where, "an object", doc, error);
    for (auto& [name, value] : doc.items()) {
        // Accepted at every level that has a schema, with a value of any type, even if the schema
        // does not list it.
        if (name == "comment") continue;
        const JsonKey* key = nullptr;
        for (const JsonKey& k : schema)
            if (name == k.name) key = &k;
        if (!key) return failAt(joined(where, name), "unknown key", error);
        if (!checkValue(value, *key, joined(where, name), error)) return false;
    }
    // Runs after the keys present have passed, so an unknown or mistyped key is reported ahead of
    // a missing one.
    for (const JsonKey& k : schema)
        if (k.required && !doc.contains(k.name))
            return failAt(joined(where, k.name), "missing", error);
    return true;
}

}  // namespace qv
