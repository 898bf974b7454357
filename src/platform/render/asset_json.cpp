/*
 * Turns a folder and a plain asset name into a path under the assets root, parses the file and
 * accepts only a JSON object at the top.
 */
#include "platform/render/asset_json.h"

#include <fstream>

namespace qv {

bool readAssetJson(const std::string& folder, const std::string& name, Json& out,
                   std::string& error) {
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos) {
        error = "bad asset name '" + name + "'";
        return false;
    }
    const std::string path = Assets::root() + "/" + folder + "/" + name + ".json";
    std::ifstream in(path);
    if (!in) {
        error = "asset '" + name + "' not found (" + path + ")";
        return false;
    }
    try {
        out = Json::parse(in);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    // A file holding just [1, 2] parses but is refused here, because readOptional looks values up
    // by key.
    if (!out.is_object()) {
        error = path + ": expected a JSON object";
        return false;
    }
    return true;
}

}  // namespace qv
