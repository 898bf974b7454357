// LevelSelection — scene type "levelselection".
// The level selection: twenty level buttons over two views, switched by the animator's "Arrow"
// parameter. Choosing a level opens "loading", hands its number to the loader and reports the
// level start, all within the press.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;
class Animator;
class Button;

class LevelSelection : public Behaviour {
public:
    static Ref<LevelSelection> instance;

    Ref<Animator> levelselectionanimotor;
    Ref<Button> rightarrow;
    Ref<Button> leftarrow;
    Ref<Text> totalscore;

    void start() override;

    // level01 .. level20 are this, one per level number.
    template <int N>
    void level() {
        chooseLevel(N);
    }
    void chooseLevel(int level);
    void rightarrowfn();
    void Leftarrowfn();
    void back();

    static void describe(ClassInfo<LevelSelection>& c);
};

}  // namespace qv
