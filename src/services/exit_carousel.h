// ExitCarousel — scene type "ExitAds".
// The exit panel's carousel: three promotions, 3 s each, in an endless cycle that starts again
// from the first every time the carousel is enabled. `adCounter` is shared by all carousels:
// 2 while the first promotion shows, 3 while the second or third does.
#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class ExitCarousel : public Behaviour {
public:
    static int adCounter;
    Ref<GameObject> Ad1, Ad2, Ad3;

    void onEnable() override;
    void onDisable() override;
    Routine adCounterr();

    static void describe(ClassInfo<ExitCarousel>& c);

private:
    std::uint64_t cycle_ = 0;
};

}  // namespace qv
