#pragma once
// The look of a course theme, read from assets/themes/<theme>.json: the terrain's texture
// layers and the props scattered beside the road. A prop is one of a few kinds, picked by
// share; each kind is a handful of parts (box, cylinder, cone, rock) laid into named batches,
// one mesh per batch and ground cell, each batch with its material and colour.
#include <cstddef>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct PropPart {
    enum class Shape { Box, Cylinder, Cone, Rock };
    Shape shape = Shape::Box;
    std::size_t batch = 0;  // index into CourseTheme::batches
    glm::vec3 at{0};        // box and rock centre, cylinder and cone base, from the prop's foot
    bool scaled = true;     // sizes and `at` grow with the prop's random scale
    float radius = 0;       // cylinder, cone, rock
    float height = 0;       // cylinder, cone
    int segments = 0;       // cylinder, cone
    glm::vec3 size{0};      // box
    // Box: up to this much more per axis, and turned about y by up to this many radians, at
    // random. Only a part that has them draws the random numbers.
    std::optional<glm::vec3> sizeRandom;
    std::optional<float> spin;
    bool onGround = false;  // box: raised by half its height, so it stands on `at`
};

struct PropKind {
    float share = 1;  // of all props, 0..1
    std::vector<PropPart> parts;
};

struct PropBatch {
    std::string name;      // of the objects that draw it
    std::string material;  // an asset under assets/materials
    glm::vec4 color{1};
};

struct CourseTheme {
    std::vector<std::string> terrainLayers;
    std::vector<PropBatch> batches;
    std::vector<PropKind> props;

    // The kind that a pick in [0, 1) falls on: kinds in file order, each taking its share.
    const PropKind& kindAt(float pick) const;
};

// Reads a theme document; false with "file: 'key': reason" when it is not one. `file` names
// the document in the message.
bool readCourseTheme(const nlohmann::json& doc, const std::string& file, CourseTheme& out,
                     std::string& error);

// Asset loader for CourseTheme: assets/themes/<name>.json.
std::shared_ptr<CourseTheme> loadCourseThemeAsset(const std::string& name, std::string& error);

}  // namespace qv
