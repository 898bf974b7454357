// HousePromotions — scene type "CustomAds".
// Two promotion buttons that take turns every 2 s, and four handlers that open the store page
// of a promoted title when a network is reachable.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class HousePromotions : public Behaviour {
public:
    Ref<GameObject> btn1, btn2;

    void start() override;
    void first();
    void secnd();
    void OpenPromoTitle1() { openTitle(0); }
    void OpenPromoTitle2() { openTitle(1); }
    void OpenPromoTitle3() { openTitle(2); }
    void OpenPromoTitle4() { openTitle(3); }

    // The store address of promoted title 0..3, with the source label as its referrer.
    static std::string titleAddress(int index);
    static void describe(ClassInfo<HousePromotions>& c);

private:
    void openTitle(int index);
};

}  // namespace qv
