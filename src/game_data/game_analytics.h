#pragma once
// The one place the game reports play milestones through. The first wrapper to come to life
// becomes `instance` and survives scene loads; any later copy destroys its own object at once,
// before it can start, so "VC_8" goes out once per run. Callers go through report(), which does
// nothing when no wrapper is alive.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;

class GameAnalytics : public Behaviour {
public:
    static Ref<GameAnalytics> instance;

    // The live wrapper, or null (a level opened without passing through the wrapper's scene).
    static GameAnalytics* live() { return instance.get(); }

    void awake() override;
    void start() override;

    void PlayGameEvent();
    void SelectedItemEvent(const std::string& _name);
    void ModeSelectionEvent(const std::string& _modeName);
    void LevelStartEvent(int _levelNUmber);
    void LevelCompleteEvent(int _levelNUmber);
    void LevelFailedEvent(int _levelNUmber);
    void TutorialStartEvent();
    void TutorialSkipEvent();
    void TutorialCompleteEvent();
    void TutorialStepsEvent(int _stepNumber);

    static void describe(ClassInfo<GameAnalytics>& c);

private:
    void custom(const std::string& name);
    void named(const std::string& name, const char* param, int value);
    void named(const std::string& name);
};

}  // namespace qv
