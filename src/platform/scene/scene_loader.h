#pragma once
// Scene files: JSON objects with ids, names, tags, active flags, parents, local transforms and
// components with field values; "@id" and "@id#Type" reference other objects; "prefab" pulls in
// a shared piece with overrides. Parsing and validation run off the main thread and touch no
// live object; building happens on the main thread in the scene-switch phase.
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qv {

class Engine;
class GameObject;
class TypeInfo;

struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    nlohmann::json fields = nlohmann::json::object();
};

struct ObjectSpec {
    std::string id, name, tag = "Untagged", parentId;
    bool active = true;
    glm::vec3 position{0}, rotation{0}, scale{1};
    std::vector<ComponentSpec> components;
};

struct SceneSpec {
    std::string name;
    std::string file;
    std::vector<ObjectSpec> objects;
};

// Reads and validates a scene file. On failure returns null and sets `error` to a message
// naming the file, the object and the offending name.
std::unique_ptr<SceneSpec> parseSceneFile(const std::string& path, const std::string& sceneName,
                                          std::string& error);
std::unique_ptr<SceneSpec> parseSceneJson(const nlohmann::json& doc, const std::string& file,
                                          const std::string& sceneName, std::string& error);

// Creates the scene's objects in `engine` (current scene id) and wakes them in file order.
// Returns the created objects in file order.
std::vector<GameObject*> buildScene(Engine& engine, const SceneSpec& spec);

}  // namespace qv

namespace qv {
// Components in the scene that lack a field their type marks as required, as
// "object 'name': Type.field is not set" lines; empty when the scene is complete.
std::vector<std::string> missingRequiredFields(const SceneSpec& spec);
}  // namespace qv
