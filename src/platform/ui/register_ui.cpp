/*
 * Enters the UI component classes in the type registry, each under the name given here. The names
 * are plain strings, so renaming a class in C++ leaves its registered name as it was until the
 * string changes too.
 */
#include "platform/ui/register_ui.h"

#include "platform/core/reflection.h"
#include "platform/ui/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drive_controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace qv {

void registerUiTypes(Registry& r) {
    registerType<Canvas>(r, "Canvas");
    registerType<RectTransform>(r, "RectTransform");
    registerType<Graphic>(r, "Graphic");  // before its subclasses, which inherit its fields
    registerType<Image>(r, "Image");
    registerType<Text>(r, "Text");
    registerType<Button>(r, "Button");
    registerType<Animator>(r, "Animator");
    registerType<DriveButton>(r, "DriveButton");
    registerType<SteeringWheel>(r, "SteeringWheel");
}

}  // namespace qv
