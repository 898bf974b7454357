#pragma once
// Frame clocks. The windowed game runs on real time, clamped so a stall does not fling cars;
// headless runs advance a fixed real step per frame, so a run is repeatable.
#include <chrono>

namespace qv {

class Clock {
public:
    virtual ~Clock() = default;
    // Unscaled seconds since the previous frame.
    virtual double tick() = 0;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(double step = 1.0 / 60.0) : step_(step) {}
    double tick() override { return step_; }
    double step() const { return step_; }
    void setStep(double s) { step_ = s; }

private:
    double step_;
};

class RealClock : public Clock {
public:
    explicit RealClock(double maxDelta = 1.0 / 3.0) : maxDelta_(maxDelta) {}
    double tick() override {
        const auto now = std::chrono::steady_clock::now();
        if (first_) {
            first_ = false;
            last_ = now;
            return 1.0 / 60.0;
        }
        double d = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return d > maxDelta_ ? maxDelta_ : d;
    }

private:
    double maxDelta_;
    bool first_ = true;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace qv
