#pragma once
// Step-wise routines as C++20 coroutines. A routine belongs to the component that started it:
//   Routine countdown() { show3(); co_await wait(1.0); show2(); ... }
//   startRoutine(countdown());
// The first step runs inside startRoutine; each wait counts scaled game time, so it stands still
// at time scale 0. Routines must take no reference parameters and capture nothing that can die
// before them: the engine ends a routine when its object is deactivated or destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>

namespace qv {

class Scheduler;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The scheduler frees finished frames itself.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// co_await wait(seconds): resume once `seconds` of scaled time have passed.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) {
    return WaitSeconds{seconds};
}

// co_await nextFrame(): resume in the timer phase of the next frame, whatever the time scale.
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() {
    return {};
}

}  // namespace qv
