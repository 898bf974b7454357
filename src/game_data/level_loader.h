#pragma once
// The loader of the loading screen. Its static `scene` carries the level number (1..20) from the
// level selection into play; 0 at launch, never saved. The loading behaviour itself lives with
// the front end; the slot lives here because the level scenes read it too.
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class LevelLoader : public Behaviour {
public:
    static int scene;
    // The loading screen's behaviour (src/frontend/loader.cpp): one second after it starts,
    // open the scene the level catalogue gives for `scene`.
    void start() override;
    void sceneload();
    static void describe(ClassInfo<LevelLoader>& c);
};

}  // namespace qv
