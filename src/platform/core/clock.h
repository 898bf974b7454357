#pragma once
// Frame clocks. The windowed game runs on real time, clamped so a stall does not fling cars;
// headless runs advance a fixed real step per frame, so a run is repeatable.
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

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
        // In tenths of a millisecond: nothing a player could see, and a recorded run's frames
        // then repeat and read back from a few digits each.
        d = std::round(d * 1e4) / 1e4;
        return d > maxDelta_ ? maxDelta_ : d;
    }

private:
    double maxDelta_;
    bool first_ = true;
    std::chrono::steady_clock::time_point last_;
};

// Steps given in advance (the frames of a recorded run), then `after` for every later frame.
// Paced, each tick first waits until its step of real time has passed since the last one, so
// a window shows the run at the speed it was driven.
class SteppedClock : public Clock {
public:
    SteppedClock(std::vector<double> steps, double after, bool paced)
        : steps_(std::move(steps)), after_(after), paced_(paced) {}
    double tick() override {
        const double d = next_ < steps_.size() ? steps_[next_++] : after_;
        if (paced_) {
            const auto now = std::chrono::steady_clock::now();
            if (started_) {
                const auto due =
                    last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(d));
                if (due > now) std::this_thread::sleep_until(due);
                last_ = due > now ? due : now;
            } else {
                started_ = true;
                last_ = now;
            }
        }
        return d;
    }

private:
    std::vector<double> steps_;
    std::size_t next_ = 0;
    double after_;
    bool paced_;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace qv
