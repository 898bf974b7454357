/*
 * Binds each HUD component class to the type name that scenes use for it, so the strings here must
 * match the scene data exactly.
 */
#include "level/hud/register_hud.h"

#include "level/hud/camera_switch.h"
#include "level/hud/level_clock.h"
#include "level/hud/slow_motion_cue.h"
#include "level/hud/race_hud.h"
#include "level/hud/steering_mode_label.h"
#include "level/hud/steering_switch.h"
#include "level/hud/stunt_counter.h"
#include "platform/core/reflection.h"

namespace qv {

void registerHudTypes(Registry& r) {
    registerType<StuntCounter>(r, "airscoring");
    // The stunt total is static, shared by all instances, so it is registered separately from the
    // type.
    StuntCounter::registerSlots();
    registerType<LevelClock>(r, "timer");
    registerType<CameraSwitch>(r, "cameraswitch");
    registerType<SteeringSwitch>(r, "steeringswitch");
    registerType<SteeringModeLabel>(r, "steeringmodetext");
    registerType<SlowMotionCue>(r, "SlowMotionCue");
    registerType<RaceHud>(r, "RaceHud");
}

}  // namespace qv
