// MainMenu — scene type "mainmenu".
// The main menu: a loading panel for 3.5 s, then the menu. Its buttons call the handlers below
// by name. The ad manager reports a rewarded video's outcome back through `instance`, which
// reads empty once the menu is gone, so a late outcome is dropped.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/services/video_ad_client.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class MainMenu : public Behaviour {
public:
    static Ref<MainMenu> instance;

    bool soundtoggle = true;
    Ref<GameObject> mainmenupanel;
    Ref<GameObject> loadingpanel0;
    Ref<GameObject> settingPanel;
    Ref<GameObject> quitpanel;
    Ref<GameObject> Particles;
    Ref<Text> totalscore;
    Ref<Text> scoreCaption;  // optional: says when the score is not being saved
    Ref<GameObject> soundof;
    Ref<GameObject> soundon;
    Ref<GameObject> noRewardPanel;

    void start() override;
    void update() override;

    void play();
    void exit();
    void sound();
    void RateUs();
    void MoreGames();
    void PrivacyPolicy();
    void Cross();
    void no();
    void setting();
    void CrossSetting();
    void WatchReWardedvideo();
    void OffNoRewardPanel();
    void addRewardCoin();
    // A rewarded video's outcome (installed as the ad manager's handler): a failure shows the
    // no-reward panel, a finished video pays the reward. The menu started the video; if it is
    // gone by now the outcome has nowhere to go.
    static void rewardedResult(VideoAdResult result);

    std::int32_t rewardedTotal() const { return scorenew; }
    static void describe(ClassInfo<MainMenu>& c);

private:
    void Mainmenu();
    std::int32_t scorenew = 0;
};

}  // namespace qv
