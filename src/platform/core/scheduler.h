#pragma once
// Pending waits of routines and timed invocations, kept in one min-heap by due time so that a
// wait costs nothing per frame until it is due. Entries of a cancelled routine or of a dead
// owner are dropped lazily when they reach the top.
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/routine.h"

namespace qv {

class Component;

class Scheduler {
public:
    ~Scheduler();

    // Runs the routine's first step at once; returns its id (0 when it finished in that step).
    std::uint64_t start(Component* owner, Routine routine);
    void stop(std::uint64_t routineId);
    void stopAllOf(const Component* owner);
    bool running(std::uint64_t routineId) const { return routines_.count(routineId) != 0; }

    void invoke(Component* owner, std::string name, std::function<void()> call, double due);
    void cancelInvokes(const Component* owner, const std::string& name = {});
    bool isInvoking(const Component* owner, const std::string& name = {}) const;

    // Runs every entry due at `now`, in due order, ties in scheduling order. Entries scheduled
    // while this runs wait for the next frame.
    void runDue(double now);

    // Called by the awaiters.
    void scheduleWait(std::uint64_t routineId, double seconds);
    void scheduleNextFrame(std::uint64_t routineId);

    double now() const { return now_; }
    void setNow(double t) { now_ = t; }
    std::size_t pendingCount() const { return heap_.size() + nextFrame_.size(); }
    std::size_t routineCount() const { return routines_.size(); }
    void clear();

private:
    struct RoutineState {
        Routine::Handle handle;
        const Component* owner;
        bool cancelled = false;
    };
    struct InvokeState {
        const Component* owner;
        std::string name;
        std::function<void()> call;
        bool cancelled = false;
    };
    struct Entry {
        double due;
        std::uint64_t seq;
        std::uint64_t id;
        bool isInvoke;
        bool operator>(const Entry& o) const {
            return due != o.due ? due > o.due : seq > o.seq;
        }
    };
    void resume(std::uint64_t routineId);

    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
    std::vector<std::uint64_t> nextFrame_;
    std::unordered_map<std::uint64_t, RoutineState> routines_;
    std::unordered_map<std::uint64_t, InvokeState> invokes_;
    std::unordered_multimap<const Component*, std::uint64_t> routinesByOwner_;
    std::vector<std::uint64_t> runningStack_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
    double now_ = 0.0;
};

}  // namespace qv
