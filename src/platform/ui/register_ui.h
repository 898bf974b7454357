#pragma once
namespace qv {
// Registers Canvas, RectTransform, Graphic, Image, Text, Button, Animator, DriveButton and
// SteeringWheel.
void registerUiTypes();
}  // namespace qv
