// SplashScreen — scene type "splash".
// The first scene's controller. It starts loading the main menu in the background at once and
// releases it 4 s later, so the menu takes over at 4 s, or when the load ends if that is later.
// `environment` is switched on after 1 s and kept for the rest of the run.
#pragma once
#include <memory>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class SplashScreen : public Behaviour {
public:
    Ref<GameObject> environment;
    Ref<Text> versiontxt;

    void start() override;
    Routine splashwait();
    void loadScene();

    const std::shared_ptr<AsyncSceneLoad>& pendingLoad() const { return sync; }
    static void describe(ClassInfo<SplashScreen>& c);

private:
    std::shared_ptr<AsyncSceneLoad> sync;
};

}  // namespace qv
