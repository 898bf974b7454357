// NoticeBanner — scene type "NoticeBanner".
// Shows the latest player notice (platform/services/notices.h) on its panel for `seconds` of
// real time, so it also shows over a paused or finished level, where game time stands still.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class NoticeBanner : public Behaviour {
public:
    Ref<GameObject> panel;  // shown while a notice is up
    Ref<Text> message;
    float seconds = 6;

    void start() override;
    void update() override;
    static void describe(ClassInfo<NoticeBanner>& c);

private:
    int seen_ = 0;
    double shownAt_ = -1;
};

}  // namespace qv
