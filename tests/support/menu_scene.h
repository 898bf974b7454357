/*
 * Builds the object list of a main menu scene as Json, ready to pass to scene(). The mainmenu
 * component's fields point at the other objects by id, so an id renamed in one place must be
 * renamed in the other.
 */
#pragma once
// A small main menu scene with the ad manager on it, as the front-end tests use it.
#include "support/game_fixture.h"

namespace qv::testing {

inline Json menuSceneObjects(bool withAdManager = true) {
    // "@Score#Text" names the Text component on Score, where a plain "@Score" would name the
    // object.
    Json menu = component("mainmenu", {{"mainmenupanel", "@MenuPanel"},
                                       {"loadingpanel0", "@LoadingPanel"},
                                       {"settingPanel", "@SettingPanel"},
                                       {"quitpanel", "@QuitPanel"},
                                       {"Particles", "@Particles"},
                                       {"totalscore", "@Score#Text"},
                                       {"soundof", "@SoundOf"},
                                       {"soundon", "@SoundOn"},
                                       {"noRewardPanel", "@NoReward"}});
    // Score starts as "?" so that a score written later can be told from the starting text.
    Json objs = Json::array({object("Menu", Json::array({menu})),
                             object("MenuPanel", Json::array(), false), object("LoadingPanel"),
                             object("SettingPanel", Json::array(), false), object("QuitPanel"),
                             object("Particles"), textObject("Score", "?"), object("SoundOf"),
                             object("SoundOn"), object("NoReward", Json::array(), false)});
    if (withAdManager)
        objs.push_back(
            object("Ads", Json::array({component("Ads_Manager", {{"enableTestMode", true}})})));
    return objs;
}

}  // namespace qv::testing
