// RaceResults — scene type "RaceResults".
// The results of a run on the level's panels: on the complete panel the race time, stunt
// points, place, medal and, when the time beat an earlier best, "NEW RECORD"; on the fail panel
// which opponent got to the finish first and by how much. The level controller fills it in as
// the panels show.
#pragma once
#include <cstdint>
#include <string>

#include "game_data/course_info.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;
class Text;

struct RaceSummary {
    std::int32_t timeMs = 0;
    std::int32_t stunt = 0;
    int place = 1, cars = 1;
    Medal medal = Medal::None;
    bool newRecord = false;
    std::int32_t bestMs = 0;  // the best time after this run
};

// "OPPONENT 2 FINISHED FIRST: YOU WERE 412 M FROM THE LINE" (still racing), or "OPPONENT 2
// FINISHED 1.24 S AFTER YOU, BEFORE YOUR RESULT WAS IN" (the player had crossed already).
std::string failReasonText(int opponent, bool playerFinished, float metresToGo,
                           std::int32_t msAfterPlayer);

class RaceResults : public Behaviour {
public:
    Ref<Text> timeText, stuntText, placeText, medalText, bestText;
    Ref<GameObject> newRecord;
    Ref<Text> failReason;

    void showComplete(const RaceSummary& s);
    void showFail(const std::string& reason);

    static void describe(ClassInfo<RaceResults>& c);
};

}  // namespace qv
