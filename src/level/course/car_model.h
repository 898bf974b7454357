#pragma once
// A car's look as data. assets/cars/<style>.json lists the parts of the body in metres (x to the
// right, y up from the wheel centres, z forward): boxes, tapered blocks (a bonnet, a raked cabin)
// and cylinders, each either in the car's paint or in one swatch of the shared detail palette
// (glass, lights, bumpers...), and how the wheels look. The meshes are built once per style and
// shared by every car of that style, in the garage and in a race alike.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/render/mesh.h"

namespace qv {

struct CarModel {
    std::shared_ptr<Mesh> paint;   // drawn in the car's paint colour
    std::shared_ptr<Mesh> detail;  // drawn with the palette texture (material course_car_detail)
    std::shared_ptr<Mesh> wheel;   // tyre, rim and spokes; axle along x, centred on the hub
};

// Swatch names in the order of the palette texture's colours (textures/car_palette.json).
const std::vector<std::string>& carSwatches();
// Texture coordinates of a swatch's centre; the palette is a 4 x 4 grid of cells.
glm::vec2 carSwatchUv(int index);

// Builds a model from a parsed description; on bad data returns false with `error` naming the
// part and field.
bool buildCarModel(const Json& description, float wheelRadius, CarModel& out, std::string& error);

// The model of a style from assets/cars/<style>.json, cached; null with `error` set when the
// file is missing or bad.
std::shared_ptr<const CarModel> carModel(const std::string& style, float wheelRadius,
                                         std::string& error);

}  // namespace qv
