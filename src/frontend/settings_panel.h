// SettingsPanel — scene type "settingspanel".
// The main menu's settings panel: every choice steps both ways (volumes by tenths, stopping at
// 0 and 100%; lists wrap round), takes effect at once where the platform lets it and is saved
// at once. Display changes go to the window's DisplayControl; without one the panel says they
// apply at the next start. Resetting to the defaults asks first.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;
class UserSettingsStore;
class DisplayControl;

class SettingsPanel : public Behaviour {
public:
    Ref<Text> volume, music, effects, fullscreen, resolution, vsync, quality, steering, ghost;
    Ref<Text> note;              // what applies when, and what the driver gave
    Ref<GameObject> resetPanel;  // "reset to defaults?" with yes and no

    void start() override;
    // Kept for scenes made before the arrows: steps forward and wraps round.
    void nextVolume();
    void toggleFullscreen();
    void nextResolution();
    void previousResolution();
    void toggleVsync();
    void nextQuality();
    void previousQuality();
    void nextSteering();
    void previousSteering();
    void toggleGhost();
    void volumeUp();
    void volumeDown();
    void musicUp();
    void musicDown();
    void effectsUp();
    void effectsDown();
    void askReset();
    void confirmReset();
    void cancelReset();

    static void describe(ClassInfo<SettingsPanel>& c);

private:
    void changed(bool display = false);
    void show();
    void stepVolume(float& v, int tenths);
    void stepResolution(int direction);
    UserSettingsStore& store();
    DisplayControl* display();
};

}  // namespace qv
