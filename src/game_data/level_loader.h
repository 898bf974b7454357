#pragma once
// The loader of the loading screen. Its static `scene` carries the level number (1..20) from the
// level selection into play; 0 at launch, never saved. The loading behaviour itself lives with
// the front end; the slot lives here because the level scenes read it too.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class Text;

class LevelLoader : public Behaviour {
public:
    static int scene;
    // Shown when the level's scene cannot be opened (all optional): the title says so, the
    // counter hides, the message tells the player the way back.
    Ref<Text> title;
    Ref<GameObject> counter;
    Ref<Text> message;
    // Seconds the failure stays on screen before the main menu returns by itself.
    static constexpr double kBackToMenuAfter = 5.0;

    // The loading screen's behaviour: one second after it starts, open the scene the level
    // catalogue gives for `scene`. A scene file that cannot be opened leaves the player a message
    // and a way back to the main menu (a key, a click or a touch, or the timeout).
    void start() override;
    void update() override;
    void sceneload();
    bool failed() const { return failedAt_ >= 0; }
    static void describe(ClassInfo<LevelLoader>& c);

private:
    void showFailure();
    std::string asked_;        // the level scene asked for, "" before sceneload
    int failuresBefore_ = 0;   // the scene manager's failed loads when it was asked for
    double failedAt_ = -1;     // realtime of the failure, or -1
    bool backToMenu_ = false;  // the main menu has been asked for
};

}  // namespace qv
