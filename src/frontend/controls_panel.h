// ControlsPanel — scene type "controlspanel".
// The controls screen: the keys each driving action and pause are on, a CHANGE per action
// that takes the next key pressed (Backspace gives up), the actions that share a key marked
// on both, and the way back to the default keys. Every change is saved with the settings.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/graphic.h"
#include "platform/vehicle/key_bindings.h"

namespace qv {

template <class T>
class ClassInfo;

class ControlsPanel : public Behaviour {
public:
    // One of each per action, in the order of driveActions().
    std::vector<Ref<Text>> keyTexts, conflictTexts;
    Ref<Text> prompt;

    void start() override;
    void update() override;
    void open();
    void close();
    void rebindThrottle() { rebind(DriveAction::Throttle); }
    void rebindBrake() { rebind(DriveAction::Brake); }
    void rebindLeft() { rebind(DriveAction::SteerLeft); }
    void rebindRight() { rebind(DriveAction::SteerRight); }
    void rebindHandbrake() { rebind(DriveAction::Handbrake); }
    void rebindPause() { rebind(DriveAction::Pause); }
    void rebindReset() { rebind(DriveAction::Reset); }
    void defaultKeys();

    bool waitingForKey() const { return waiting_; }
    static void describe(ClassInfo<ControlsPanel>& c);

private:
    void rebind(DriveAction a);
    void stopWaiting();
    void keysChanged();
    void show();
    void setKeyNavigation(bool on);

    bool waiting_ = false;
    DriveAction action_ = DriveAction::Throttle;
    long askedAtFrame_ = 0;
};

}  // namespace qv
