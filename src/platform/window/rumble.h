#pragma once
// Shaking the player's gamepads: a landing or a knock is felt as well as seen. The window's
// input provides it for every connected pad that has motors (a pad without them, or no pad,
// just feels nothing); RecordingRumble is the twin tests read.
#include <vector>

namespace qv {

class Rumble {
public:
    virtual ~Rumble() = default;
    // Low- and high-frequency motor strengths 0..1, for `ms` milliseconds.
    virtual void pulse(float low, float high, int ms) = 0;
};

class RecordingRumble : public Rumble {
public:
    struct Pulse {
        float low, high;
        int ms;
    };
    std::vector<Pulse> pulses;
    void pulse(float low, float high, int ms) override { pulses.push_back({low, high, ms}); }
};

}  // namespace qv
