/*
 * Runs coroutine steps and timed calls as their time comes. start() registers a routine and runs
 * its first step; an awaiter reached in a step puts the routine's id on the heap or in the
 * next-frame list, and runDue() later hands that id to resume(). Routines and invocations live in
 * maps by id, with an index by owner, and the heap refers to them by id, so cancelling leaves a
 * dead entry that dead_ counts. The scheduler owns the coroutine frames, and stop() never destroys
 * one whose step is still running.
 */
#include "platform/core/scheduler.h"

#include <algorithm>

namespace qv {

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->scheduleWait(h.promise().id, seconds);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->scheduleNextFrame(h.promise().id);
}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::clear() {
    // Destroying a frame may run destructors of its locals; take the table first so that
    // anything they call sees an empty scheduler.
    auto routines = std::move(routines_);
    // A moved-from map has no specified contents, so it is emptied explicitly.
    routines_.clear();
    routinesByOwner_.clear();
    invokes_.clear();
    invokesByOwner_.clear();
    heap_.clear();
    dead_ = 0;
    nextFrame_.clear();
    for (auto& [id, r] : routines) r.handle.destroy();
}

namespace {
template <class Map, class Id>
void eraseFromOwnerIndex(Map& index, const void* owner, Id id) {
    auto range = index.equal_range(static_cast<typename Map::key_type>(owner));
    for (auto r = range.first; r != range.second; ++r)
        if (r->second == id) {
            index.erase(r);
            return;
        }
}
}  // namespace

std::uint64_t Scheduler::start(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    const std::uint64_t id = nextId_++;
    // Must be set before the first step: the awaiters find the scheduler and their own id through
    // the promise.
    h.promise().scheduler = this;
    h.promise().id = id;
    routines_.emplace(id, RoutineState{h, owner});
    routinesByOwner_.emplace(owner, id);
    resume(id);
    return running(id) ? id : 0;
}

void Scheduler::eraseRoutine(std::unordered_map<std::uint64_t, RoutineState>::iterator it) {
    Routine::Handle h = it->second.handle;
    // The heap entry cannot be pulled out of the middle, so it stays behind and is counted as
    // dead.
    if (it->second.inHeap) ++dead_;
    eraseFromOwnerIndex(routinesByOwner_, it->second.owner, it->first);
    routines_.erase(it);
    h.destroy();
    compactIfWorthIt();
}

// Leaves dead_ alone: runDue() has already popped the entry, and cancelInvokes() counts it itself.
void Scheduler::eraseInvoke(std::unordered_map<std::uint64_t, InvokeState>::iterator it) {
    eraseFromOwnerIndex(invokesByOwner_, it->second.owner, it->first);
    invokes_.erase(it);
}

void Scheduler::resume(std::uint64_t routineId) {
    auto it = routines_.find(routineId);
    if (it == routines_.end()) return;
    Routine::Handle h = it->second.handle;
    it->second.inHeap = false;
    runningStack_.push_back(routineId);
    // The step may start other routines, and an insertion can rehash routines_ and invalidate the
    // iterator, hence the copied handle and the new lookup afterwards.
    h.resume();
    runningStack_.pop_back();
    // The step may have stopped this routine (its object was deactivated) or finished it.
    it = routines_.find(routineId);
    if (it == routines_.end()) return;
    if (h.done() || it->second.cancelled) eraseRoutine(it);
}

void Scheduler::push(const Entry& e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

void Scheduler::compactIfWorthIt() {
    // Compacts from 64 dead entries on, once they make up at least half the heap: 64 of 128 does,
    // 64 of 129 does not.
    if (inRunDue_ || dead_ < 64 || dead_ * 2 < heap_.size()) return;
    std::erase_if(heap_, [this](const Entry& e) {
        if (e.isInvoke) return invokes_.count(e.id) == 0;
        auto it = routines_.find(e.id);
        return it == routines_.end() || !it->second.inHeap;
    });
    std::make_heap(heap_.begin(), heap_.end(), std::greater<>{});
    dead_ = 0;
}

void Scheduler::scheduleWait(std::uint64_t routineId, double seconds) {
    auto it = routines_.find(routineId);
    if (it == routines_.end()) return;
    it->second.inHeap = true;
    // A negative wait counts as zero: at now_ = 5, a wait of -2 is due at 5.
    push(Entry{now_ + std::max(0.0, seconds), nextSeq_++, routineId, false});
}

void Scheduler::scheduleNextFrame(std::uint64_t routineId) {
    nextFrame_.push_back({routineId, frame_});
}

void Scheduler::stop(std::uint64_t routineId) {
    auto it = routines_.find(routineId);
    if (it == routines_.end()) return;
    it->second.cancelled = true;
    // A routine stopped from inside its own step (or a step it started) is freed by resume()
    // when that step returns: destroying a running frame would pull the stack from under it.
    if (std::find(runningStack_.begin(), runningStack_.end(), routineId) != runningStack_.end())
        return;
    eraseRoutine(it);
}

void Scheduler::stopAllOf(const Component* owner) {
    std::vector<std::uint64_t> ids;
    auto range = routinesByOwner_.equal_range(owner);
    // Ids are copied first because stop() erases from the index being walked.
    for (auto r = range.first; r != range.second; ++r) ids.push_back(r->second);
    for (auto id : ids) stop(id);
}

// due is an absolute time, unlike the relative seconds of scheduleWait(). Ids come from the
// counter routines use, so the two kinds never share one.
void Scheduler::invoke(Component* owner, std::string name, std::function<void()> call, double due) {
    const std::uint64_t id = nextId_++;
    invokes_.emplace(id, InvokeState{owner, std::move(name), std::move(call)});
    invokesByOwner_.emplace(owner, id);
    push(Entry{due, nextSeq_++, id, true});
}

void Scheduler::cancelInvokes(const Component* owner, const std::string& name) {
    std::vector<std::uint64_t> ids;
    auto range = invokesByOwner_.equal_range(owner);
    for (auto r = range.first; r != range.second; ++r) ids.push_back(r->second);
    for (auto id : ids) {
        auto it = invokes_.find(id);
        // An empty name matches all invocations of the owner.
        if (it == invokes_.end() || (!name.empty() && it->second.name != name)) continue;
        eraseInvoke(it);
        ++dead_;
    }
    compactIfWorthIt();
}

bool Scheduler::isInvoking(const Component* owner, const std::string& name) const {
    auto range = invokesByOwner_.equal_range(owner);
    for (auto r = range.first; r != range.second; ++r) {
        auto it = invokes_.find(r->second);
        if (it != invokes_.end() && (name.empty() || it->second.name == name)) return true;
    }
    return false;
}

void Scheduler::runDue(double now) {
    now_ = now;
    inRunDue_ = true;
    // Entries pushed from here on get this number or a higher one, which marks them as new to this
    // call.
    const std::uint64_t seqLimit = nextSeq_;
    if (!nextFrame_.empty()) {
        std::vector<FrameWaiter> waiters;
        // Swapped out because a resumed routine may ask for the next frame again and grow
        // nextFrame_ during the loop.
        waiters.swap(nextFrame_);
        for (const FrameWaiter& w : waiters) {
            if (w.frame < frame_)
                resume(w.id);
            else
                nextFrame_.push_back(w);  // asked for in this frame: the next one
        }
    }
    std::vector<Entry> later;  // scheduled during this call, due or not
    while (!heap_.empty() && heap_.front().due <= now + kDueSlack) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        const Entry e = heap_.back();
        heap_.pop_back();
        if (e.seq >= seqLimit) {
            // Held outside the heap until the loop ends; put back at once, a due entry would
            // return to the top and the loop would never finish.
            later.push_back(e);
            continue;
        }
        if (e.isInvoke) {
            auto it = invokes_.find(e.id);
            if (it == invokes_.end()) {
                if (dead_) --dead_;
                continue;
            }
            std::function<void()> call = std::move(it->second.call);
            // Erased before the call runs, so the callback no longer finds itself pending and
            // cannot count its popped entry as dead.
            eraseInvoke(it);
            if (call) call();
        } else {
            auto it = routines_.find(e.id);
            if (it == routines_.end() || !it->second.inHeap) {
                if (dead_) --dead_;
                continue;
            }
            resume(e.id);
        }
    }
    // They keep their sequence numbers, so ties still run in scheduling order, and the next call's
    // higher limit lets them through.
    for (const Entry& e : later) push(e);
    inRunDue_ = false;
    compactIfWorthIt();
}

}  // namespace qv
