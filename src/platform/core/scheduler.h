#pragma once
// Pending waits of routines and timed invocations, kept in one min-heap by due time so that a
// wait costs nothing per frame until it is due. Entries of a stopped routine or a cancelled
// invocation are dropped lazily when they reach the top, and the heap is compacted once such
// dead entries outnumber the live ones, so stopping and restarting work while time stands still
// cannot grow it without bound.
#include <cstdint>
#include <functional>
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
    // Ends a routine; one that is running ends when its current step returns.
    void stop(std::uint64_t routineId);
    void stopAllOf(const Component* owner);
    bool running(std::uint64_t routineId) const { return routines_.count(routineId) != 0; }

    void invoke(Component* owner, std::string name, std::function<void()> call, double due);
    void cancelInvokes(const Component* owner, const std::string& name = {});
    bool isInvoking(const Component* owner, const std::string& name = {}) const;

    // Runs every entry due at `now`, in due order, ties in scheduling order. Entries scheduled
    // while this runs wait for a later call.
    void runDue(double now);

    // Called by the awaiters.
    void scheduleWait(std::uint64_t routineId, double seconds);
    void scheduleNextFrame(std::uint64_t routineId);

    double now() const { return now_; }
    void setNow(double t) { now_ = t; }
    // The engine's frame number; nextFrame() resumes in the first runDue of a later frame.
    void setFrame(long frame) { frame_ = frame; }
    // Live pending waits and invocations (dead heap entries not counted).
    std::size_t pendingCount() const { return heap_.size() - dead_ + nextFrame_.size(); }
    // Heap entries including dead ones not yet dropped (tests of the compaction).
    std::size_t heapSize() const { return heap_.size(); }
    std::size_t routineCount() const { return routines_.size(); }
    void clear();

    // Due times within this of `now` count as due: scaled time is a sum of frame steps, and
    // 60 steps of 1/60 s must reach a wait of 1 s in the 60th frame.
    static constexpr double kDueSlack = 1e-7;

private:
    struct RoutineState {
        Routine::Handle handle;
        const Component* owner;
        bool cancelled = false;
        bool inHeap = false;  // waiting on a heap entry (a dead one once erased)
    };
    struct InvokeState {
        const Component* owner;
        std::string name;
        std::function<void()> call;
    };
    struct Entry {
        double due;
        std::uint64_t seq;
        std::uint64_t id;
        bool isInvoke;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct FrameWaiter {
        std::uint64_t id;
        long frame;
    };
    void resume(std::uint64_t routineId);
    void eraseRoutine(std::unordered_map<std::uint64_t, RoutineState>::iterator it);
    void eraseInvoke(std::unordered_map<std::uint64_t, InvokeState>::iterator it);
    void push(const Entry& e);
    void compactIfWorthIt();

    std::vector<Entry> heap_;  // std::push_heap / pop_heap with std::greater
    std::size_t dead_ = 0;     // heap entries whose routine or invocation is gone
    std::vector<FrameWaiter> nextFrame_;
    std::unordered_map<std::uint64_t, RoutineState> routines_;
    std::unordered_map<std::uint64_t, InvokeState> invokes_;
    std::unordered_multimap<const Component*, std::uint64_t> routinesByOwner_;
    std::unordered_multimap<const Component*, std::uint64_t> invokesByOwner_;
    std::vector<std::uint64_t> runningStack_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
    double now_ = 0.0;
    long frame_ = 0;
    bool inRunDue_ = false;  // no compaction while runDue holds popped entries
};

}  // namespace qv
