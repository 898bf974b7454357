#include "platform/ui/register_ui.h"

#include "platform/core/reflection.h"
#include "platform/ui/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drive_controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace qv {

void registerUiTypes() {
    registerType<Canvas>("Canvas");
    registerType<RectTransform>("RectTransform");
    registerType<Graphic>("Graphic");  // before its subclasses, which inherit its fields
    registerType<Image>("Image");
    registerType<Text>("Text");
    registerType<Button>("Button");
    registerType<Animator>("Animator");
    registerType<DriveButton>("DriveButton");
    registerType<SteeringWheel>("SteeringWheel");
}

}  // namespace qv
