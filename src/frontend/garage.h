// Garage — scene type "garage".
// The garage: six cars on a carousel without wrap-around. The car on show is the choice: every
// frame it is shown with its information panel and written to the saved "car". The carousel
// position lives for the process, so the garage reopens on the car last shown.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;
class Button;

class Garage : public Behaviour {
public:
    static Ref<Garage> instance;
    static int carcounter;  // 0..5; vehicle number = carcounter + 1

    Ref<GameObject> car1, car2, car3, car4, car5, car6;
    Ref<Text> totalscore;
    Ref<Button> next1;
    std::vector<Ref<GameObject>> carsinfo;

    void start() override;
    void update() override;

    void onswitchcarnextfunction();
    void onswitchcarbackfunction();
    void next();
    void back();

    static void describe(ClassInfo<Garage>& c);

private:
    Ref<GameObject>* model(int position);
};

}  // namespace qv
