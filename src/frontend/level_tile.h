// LevelTile — scene type "leveltile".
// One level's button on the level selection, telling what lies behind it: the course's name
// and overview picture from the course data, and the player's best time there with its medal
// (or "NOT FINISHED"). Filled once when the screen starts, like the total score.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class LevelTile : public Behaviour {
public:
    int level = 0;
    Ref<Image> picture;
    Ref<Text> courseName;
    Ref<Text> bestTime;
    Ref<Image> medal;  // a disc in the medal's colour, hidden without one

    void start() override;
    static void describe(ClassInfo<LevelTile>& c);
};

}  // namespace qv
