#pragma once
// Reading render assets (textures, materials, skies) from their JSON files under the assets
// folder. Values use the same notation as scene fields ("#rrggbb" colours, [x, y] vectors), so
// the scene field codecs decode them; a bad value names the file and the key.
#include <string>

#include "platform/core/reflection.h"

namespace qv {

// Reads assets/<folder>/<name>.json; false with a message when missing or not JSON. Asset names
// are plain names: a name with a path separator or ".." is refused.
bool readAssetJson(const std::string& folder, const std::string& name, Json& out,
                   std::string& error);

// Decodes doc[key] into v when present; false with "file: key: reason" when present but bad.
template <class V>
bool readOptional(const Json& doc, const char* key, V& v, const std::string& file,
                  std::string& error) {
    if (!doc.contains(key)) return true;
    struct Ctx : FieldContext {
        bool dryRun() const override { return false; }
        GameObject* object(const std::string&) override { return nullptr; }
        bool hasObject(const std::string&) const override { return false; }
        bool hasComponent(const std::string&, const TypeInfo*) const override { return false; }
    } ctx;
    if (FieldCodec<V>::decode(doc[key], v, ctx)) return true;
    error = file + ": " + key + ": " + ctx.error;
    return false;
}

}  // namespace qv
