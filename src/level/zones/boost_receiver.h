// BoostReceiver — scene type "carspeed".
// The boost receiver on every drivable car: while the shared flag `noise` is 1 it pushes its own
// rigid body along the car's forward axis by 30 m/s^2, once per rendered frame (so the total push
// grows with the frame rate, as it does on the device). The boost zone sets and clears the flag.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class BoostReceiver : public Behaviour {
public:
    static int noise;                      // 1: boost on; anything else: off. Shared by every car.
    static constexpr float kPush = 30.0f;  // m/s^2 along forward

    void start() override;
    void update() override;

    static void describe(ClassInfo<BoostReceiver>& c);
    static void registerSlots();
};

}  // namespace qv
