#include "platform/core/scheduler.h"

#include <algorithm>

namespace qv {

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->scheduleWait(h.promise().id, seconds);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->scheduleNextFrame(h.promise().id);
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
    for (auto& [id, r] : routines_) r.handle.destroy();
    routines_.clear();
    routinesByOwner_.clear();
    invokes_.clear();
    heap_ = {};
    nextFrame_.clear();
}

std::uint64_t Scheduler::start(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    const std::uint64_t id = nextId_++;
    h.promise().scheduler = this;
    h.promise().id = id;
    routines_.emplace(id, RoutineState{h, owner});
    routinesByOwner_.emplace(owner, id);
    resume(id);
    return running(id) ? id : 0;
}

void Scheduler::resume(std::uint64_t routineId) {
    auto it = routines_.find(routineId);
    if (it == routines_.end()) return;
    Routine::Handle h = it->second.handle;
    runningStack_.push_back(routineId);
    h.resume();
    runningStack_.pop_back();
    // The step may have cancelled this routine (its object was deactivated) or finished it.
    it = routines_.find(routineId);
    if (it == routines_.end()) return;
    if (h.done() || it->second.cancelled) {
        const Component* owner = it->second.owner;
        auto range = routinesByOwner_.equal_range(owner);
        for (auto r = range.first; r != range.second; ++r)
            if (r->second == routineId) {
                routinesByOwner_.erase(r);
                break;
            }
        routines_.erase(it);
        h.destroy();
    }
}

void Scheduler::scheduleWait(std::uint64_t routineId, double seconds) {
    heap_.push(Entry{now_ + std::max(0.0, seconds), nextSeq_++, routineId, false});
}

void Scheduler::scheduleNextFrame(std::uint64_t routineId) { nextFrame_.push_back(routineId); }

void Scheduler::stop(std::uint64_t routineId) {
    auto it = routines_.find(routineId);
    if (it == routines_.end()) return;
    it->second.cancelled = true;
    // A suspended routine is freed now; one that is running is freed when its step returns.
    bool suspendedNow = true;
    if (!it->second.handle.done()) {
        // The handle cannot tell us whether it is executing; resume() tracks that by checking
        // `cancelled` after the step, so only free here when we are outside any step of it.
        suspendedNow =
            std::find(runningStack_.begin(), runningStack_.end(), routineId) == runningStack_.end();
    }
    if (suspendedNow) {
        Routine::Handle h = it->second.handle;
        auto range = routinesByOwner_.equal_range(it->second.owner);
        for (auto r = range.first; r != range.second; ++r)
            if (r->second == routineId) {
                routinesByOwner_.erase(r);
                break;
            }
        routines_.erase(it);
        h.destroy();
    }
}

void Scheduler::stopAllOf(const Component* owner) {
    std::vector<std::uint64_t> ids;
    auto range = routinesByOwner_.equal_range(owner);
    for (auto r = range.first; r != range.second; ++r) ids.push_back(r->second);
    for (auto id : ids) stop(id);
}

void Scheduler::invoke(Component* owner, std::string name, std::function<void()> call,
                       double due) {
    const std::uint64_t id = nextId_++;
    invokes_.emplace(id, InvokeState{owner, std::move(name), std::move(call)});
    heap_.push(Entry{due, nextSeq_++, id, true});
}

void Scheduler::cancelInvokes(const Component* owner, const std::string& name) {
    for (auto& [id, inv] : invokes_)
        if (inv.owner == owner && (name.empty() || inv.name == name)) inv.cancelled = true;
}

bool Scheduler::isInvoking(const Component* owner, const std::string& name) const {
    for (auto& [id, inv] : invokes_)
        if (!inv.cancelled && inv.owner == owner && (name.empty() || inv.name == name))
            return true;
    return false;
}

void Scheduler::runDue(double now) {
    now_ = now;
    const std::uint64_t seqLimit = nextSeq_;
    std::vector<std::uint64_t> frameWaiters;
    frameWaiters.swap(nextFrame_);
    for (auto id : frameWaiters) resume(id);
    while (!heap_.empty()) {
        const Entry e = heap_.top();
        if (e.due > now || e.seq >= seqLimit) break;
        heap_.pop();
        if (e.isInvoke) {
            auto it = invokes_.find(e.id);
            if (it == invokes_.end()) continue;
            InvokeState inv = std::move(it->second);
            invokes_.erase(it);
            if (!inv.cancelled && inv.call) inv.call();
        } else {
            resume(e.id);
        }
    }
}

}  // namespace qv
