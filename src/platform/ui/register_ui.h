#pragma once
namespace qv {
class Registry;
// Registers Canvas, RectTransform, Graphic, Image, Text, Button, Animator, DriveButton and
// SteeringWheel.
void registerUiTypes(Registry& r);
}  // namespace qv
