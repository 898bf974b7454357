// FloorRiser — scene type "FloorRiser".
// How a rising floor's second step moves once it is shown: it waits sunk `depth` metres below
// its place until the player's car comes within `warnDistance`, then rises into place over
// `seconds` with a rumble, while its warning `beacon` flashes. A player coming up the road sees
// the floor rise ahead instead of finding it already risen. The floor's timing (when the step
// is shown) stays the rising floor's own.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;

class FloorRiser : public Behaviour {
public:
    float depth = 1.0f;           // metres below its place while it waits
    float seconds = 2.0f;         // game time to rise
    float warnDistance = 110.0f;  // metres from the player's car at which it starts
    Ref<GameObject> beacon;       // flashes while the floor rises, lit once it stands

    void start() override;
    void update() override;
    static void describe(ClassInfo<FloorRiser>& c);

    // 0 sunk and waiting, 1 in place.
    float risen() const { return risen_; }
    bool rising() const { return rising_; }

private:
    GameObject* player();

    glm::vec3 top_{0};
    float risen_ = 0, sinceLook_ = 1e9f;
    bool rising_ = false;
    Ref<GameObject> player_;
};

}  // namespace qv
