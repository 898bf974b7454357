#pragma once
// The notice banner as the tests' scenes carry it: its panel is "Notice" and its text
// "NoticeText", both for the test scene to add.
#include "support/game_fixture.h"

namespace qv::testing {

inline Json noticeBannerObject(double seconds = 6) {
    return object("Banner", Json::array({component("NoticeBanner", {{"panel", "@Notice"},
                                                                    {"message", "@NoticeText#Text"},
                                                                    {"seconds", seconds}})}));
}

}  // namespace qv::testing
