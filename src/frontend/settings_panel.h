// SettingsPanel — scene type "settingspanel".
// The main menu's settings panel: each press steps one setting to its next value, puts it into
// effect and saves the player's settings file at once.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;
class UserSettingsStore;

class SettingsPanel : public Behaviour {
public:
    Ref<Text> volume, fullscreen, resolution, vsync, quality, steering, ghost;

    void start() override;
    void nextVolume();
    void toggleFullscreen();
    void nextResolution();
    void toggleVsync();
    void nextQuality();
    void nextSteering();
    void toggleGhost();

    static void describe(ClassInfo<SettingsPanel>& c);

private:
    void changed();
    void show();
    UserSettingsStore& store();
};

}  // namespace qv
