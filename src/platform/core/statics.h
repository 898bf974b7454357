#pragma once
// Static slots the game keeps per process (the level number, the carousel position, the live
// copy of a service, ...). Each is registered once with its process-start value; a new Engine
// resets them all, as a fresh process would.
#include <functional>
#include <string>

namespace qv {

class StaticSlots {
public:
    template <class T>
    static void add(T& slot, T initial) {
        addReset(&slot, [&slot, initial] { slot = initial; });
    }
    static void resetAll();
    static std::size_t count();

private:
    static void addReset(const void* slot, std::function<void()> reset);
};

}  // namespace qv
