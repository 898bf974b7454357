#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/audio/audio.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/scene/scene_manager.h"

namespace qv {

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    StaticSlots::resetAll();
    if (!config_.clock) config_.clock = std::make_unique<FixedClock>();
    if (!config_.store) config_.store = std::make_unique<MemoryStore>();
    audio_ = std::make_unique<AudioSystem>();
    scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    // Routines first (their frames may name components), then tell the systems that every
    // component goes, so none keeps a pointer into freed objects; then the objects, while the
    // systems their destructors may reach still exist; the systems last.
    removing_ = true;
    scheduler_.clear();
    for (auto& o : objects_) {
        if (!o || !*o->lifeToken()) continue;
        for (auto& c : o->components_)
            for (auto& s : systems_) s->onComponentRemoved(*c);
    }
    for (auto& o : objects_)
        if (o) o->kill();
    objects_.clear();
    zombies_.clear();
    zombieComponents_.clear();
    for (auto& s : systems_) s.reset();
    systems_.clear();
    systemsByType_.clear();
    // Writes made after the last frame (a handler run by a script, a test) are kept too.
    if (config_.store) {
        config_.store->commit();
        config_.store->flush();
    }
}

/*
 * One frame, in this order (the order is part of the engine's contract):
 *  1. Input: the source polls; key-down and click edges are this frame's. Systems then see the
 *     input before any component (the UI routes pointers and feeds the on-screen controls).
 *  2. Scene switch: a load requested earlier (or a released background load that finished)
 *     replaces the current scene; the new scene's active objects get awake then onEnable.
 *  3. Start: enabled components of active objects that have not started get start(), in
 *     creation order. A component woken later in the frame starts in the next frame.
 *  4. Fixed steps: scaled time accumulates; for every 0.02 s due (at most a few per frame):
 *     fixedUpdate, the physics step, then trigger reports. None at time scale 0.
 *  5. Update: every started, enabled component of an active object.
 *  6. Timers: routines waiting for this frame (nextFrame asked in an earlier frame), then due
 *     timed invocations and routine waits, by due time, ties in schedule order. A wait of s
 *     begun at scaled time t is due in the first frame whose scaled time reaches t + s.
 *  7. Late update: as update.
 *  8. Render: systems draw (cameras by depth, then UI) and audio updates.
 *  9. End of frame: objects marked by destroy() are removed; the saved store commits.
 * A marked object gets no further hook; creating or destroying during a phase is safe.
 * Phases 4, 5 and 7 walk lists of the components whose type overrides that hook (see
 * detail::hookMask), so components without per-frame work cost the frame nothing.
 */
void Engine::frame() {
    unscaledDelta_ = config_.clock->tick();
    realTime_ += unscaledDelta_;
    deltaTime_ = unscaledDelta_ * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
    scheduler_.setNow(time_);
    scheduler_.setFrame(frameCount_);

    input_.beginFrame();  // 1
    if (config_.input) config_.input->poll(input_);
    for (auto& s : systems_) s->afterInput();                    // the UI takes its pointers first
    scenes_->applyPending();                                     // 2
    runStartPhase();                                             // 3
    runFixedSteps();                                             // 4
    forEachLive(updateList_, [](Component& c) { c.update(); });  // 5
    scheduler_.runDue(time_);                                    // 6
    forEachLive(lateList_, [](Component& c) { c.lateUpdate(); });  // 7
    for (auto& s : systems_) s->render();                          // 8
    audio_->update();
    endOfFrame();  // 9
}

void Engine::restoreClockState(const ClockState& s) {
    time_ = s.time;
    realTime_ = s.realTime;
    accumulator_ = s.accumulator;
    setTimeScale(s.timeScale);
    scheduler_.setNow(time_);
}

void Engine::runSeconds(double seconds) {
    const double until = realTime_ + seconds - 1e-9;
    while (realTime_ < until) frame();
}

template <class F>
void Engine::forEachLive(const std::vector<Component*>& list, F&& hook) {
    // Index loop: components added during the phase are appended and seen when eligible.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;
        assert(c->objectActive_ == c->gameObject_->activeInHierarchy_ &&
               "Component::objectActive_ out of step with its object");
        if (!c->started_ || !c->enabled_ || c->markedForDestroy_ || !c->objectActive_) continue;
        hook(*c);
    }
}

void Engine::runStartPhase() {
    if (pendingStart_.empty()) return;
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    // Woken order can differ from creation order (an inactive object activated later).
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
        return (a ? a->creationOrder_ : 0) < (b ? b->creationOrder_ : 0);
    });
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Component* c = batch[i];
        if (!c) continue;
        if (c->markedForDestroy_ || !c->alive()) continue;
        if (!c->enabled_ || !c->gameObject_->activeInHierarchy_) {
            pendingStart_.push_back(c);  // starts once enabled and active
            continue;
        }
        c->started_ = true;
        c->start();
    }
}

void Engine::runFixedSteps() {
    fixedStepsThisFrame_ = 0;
    for (auto& s : systems_) s->beforeFixedSteps();
    accumulator_ += deltaTime_;
    const double dt = config_.fixedDeltaTime;
    while (accumulator_ + 1e-9 >= dt) {
        if (fixedStepsThisFrame_ >= config_.maxFixedStepsPerFrame) {
            accumulator_ = 0;  // drop what a slow frame could not catch up
            break;
        }
        accumulator_ -= dt;
        ++fixedStepsThisFrame_;
        ++fixedStepCount_;
        forEachLive(fixedList_, [](Component& c) { c.fixedUpdate(); });
        for (auto& s : systems_) s->fixedStep(dt);
    }
    for (auto& s : systems_) s->afterFixedSteps();
}

void Engine::endOfFrame() {
    for (auto& s : systems_) s->endFrame();
    // Removals may queue more removals (onDestroy destroying others): drain until empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) removeComponentNow(c);
        std::vector<GameObject*> objs;
        objs.swap(destroyQueue_);
        for (GameObject* o : objs) removeNow(o);
    }
    if (holes_) {
        holes_ = false;
        for (auto* list : {&components_, &pendingStart_, &fixedList_, &updateList_, &lateList_})
            std::erase(*list, nullptr);
        std::erase(objects_, nullptr);
    }
    zombies_.clear();
    zombieComponents_.clear();
    config_.store->commit();
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(*this, name);
    GameObject* raw = o.get();
    raw->sceneId_ = parent ? parent->sceneId_ : currentSceneId_;
    raw->creationOrder_ = nextCreationOrder_++;
    objects_.push_back(std::move(o));
    if (parent) raw->transform_.setParent(&parent->transform_, false);
    if (!building_) {
        const Transform* p = raw->transform_.parent();
        raw->refreshHierarchy(p ? p->gameObject().activeInHierarchy() : true);
    }
    return raw;
}

void Engine::onComponentAdded(Component& c) {
    c.creationOrder_ = nextCreationOrder_++;
    if (!*c.gameObject_->lifeToken()) {
        // Added through a stale pointer to a removed object: born dead, freed with the object,
        // never in a frame list.
        c.kill();
        return;
    }
    c.objectActive_ = c.gameObject_->activeInHierarchy_;
    components_.push_back(&c);
    if (c.hooks_ & detail::kFixedHook) fixedList_.push_back(&c);
    if (c.hooks_ & detail::kUpdateHook) updateList_.push_back(&c);
    if (c.hooks_ & detail::kLateHook) lateList_.push_back(&c);
    for (auto& s : systems_) s->onComponentAdded(c);
    GameObject& o = *c.gameObject_;
    if (o.activeInHierarchy_ && !building_ && !o.markedForDestroy_) {
        c.awoken_ = true;
        c.awake();
        // awake() may have destroyed the component's object at once: it never starts.
        if (c.alive()) pendingStart_.push_back(&c);
        if (c.enabled_ && !c.enableHooked_ && o.activeInHierarchy_ && c.alive()) {
            c.enableHooked_ = true;
            c.onEnable();
        }
    }
}

void Engine::introduceComponents(EngineSystem& s) {
    for (auto& o : objects_) {
        if (!o || !*o->lifeToken()) continue;
        for (auto& c : o->components_)
            if (*c->lifeToken()) s.onComponentAdded(*c);
    }
}

void Engine::onActivated(GameObject& o) {
    for (auto& c : o.components_) c->objectActive_ = true;
    for (auto& s : systems_) s->onActiveChanged(o, true);
    // Components may be added by these hooks; the index loop sees them (they wake themselves).
    const std::size_t n = o.components_.size();
    for (std::size_t i = 0; i < n && i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->markedForDestroy_ || !o.activeInHierarchy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
            if (c->alive()) pendingStart_.push_back(c);
        }
        if (c->enabled_ && !c->enableHooked_ && o.activeInHierarchy_ && c->alive()) {
            c->enableHooked_ = true;
            c->onEnable();
        }
    }
}

void Engine::onDeactivated(GameObject& o) {
    for (auto& c : o.components_) c->objectActive_ = false;
    for (auto& s : systems_) s->onActiveChanged(o, false);
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        scheduler_.stopAllOf(c);
        if (c->enableHooked_) {
            c->enableHooked_ = false;
            c->onDisable();
        }
    }
}

void Engine::wakeBuilt(const std::vector<GameObject*>& inFileOrder) {
    // First settle every flag, then wake in file order, so that a hook sees the whole scene.
    for (GameObject* o : inFileOrder) {
        const Transform* p = o->transform_.parent();
        bool active = o->activeSelf_;
        for (; p && active; p = p->parent()) active = p->gameObject().activeSelf_;
        o->activeInHierarchy_ = active;
        for (auto& c : o->components_) c->objectActive_ = active;
    }
    for (GameObject* o : inFileOrder) {
        if (o->alive() && o->activeInHierarchy_) {
            o->everActive_ = true;
            onActivated(*o);
        }
    }
}

namespace {
void collectSubtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (Transform* c : o->transform().children()) collectSubtree(&c->gameObject(), out);
}
}  // namespace

void Engine::destroy(GameObject* obj) {
    if (!obj || !obj->alive()) return;
    std::vector<GameObject*> all;
    collectSubtree(obj, all);
    for (GameObject* o : all) {
        o->markedForDestroy_ = true;
        ++o->componentsVersion_;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            c->markedForDestroy_ = true;
            scheduler_.stopAllOf(c);
            scheduler_.cancelInvokes(c);
        }
    }
    destroyQueue_.push_back(obj);
}

void Engine::destroy(Component* c) {
    if (!c || c->markedForDestroy_) return;
    c->markedForDestroy_ = true;
    ++c->gameObject_->componentsVersion_;
    scheduler_.stopAllOf(c);
    scheduler_.cancelInvokes(c);
    componentDestroyQueue_.push_back(c);
}

void Engine::destroyImmediate(GameObject* obj) {
    if (!obj || !*obj->lifeToken()) return;
    std::vector<GameObject*> all;
    collectSubtree(obj, all);
    for (GameObject* o : all) o->markedForDestroy_ = true;
    removeNow(obj);
}

void Engine::removeComponentNow(Component* c) {
    // Gone already with its object (destroyImmediate or a scene unload after destroy(c)).
    if (!*c->lifeToken() || c->gameObject_->removing_) return;
    GameObject* o = c->gameObject_;
    auto owned = [o, c] {
        return std::find_if(o->components_.begin(), o->components_.end(),
                            [c](auto& p) { return p.get() == c; });
    };
    if (owned() == o->components_.end()) return;
    if (c->enableHooked_) {
        c->enableHooked_ = false;
        c->onDisable();
    }
    if (c->awoken_) c->onDestroy();
    scheduler_.stopAllOf(c);
    scheduler_.cancelInvokes(c);
    for (auto& s : systems_) s->onComponentRemoved(*c);
    for (auto* list : {&components_, &pendingStart_, &fixedList_, &updateList_, &lateList_})
        std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
    holes_ = true;
    c->kill();
    // The hooks may have added components to the object: look the slot up again.
    auto it = owned();
    zombieComponents_.push_back(std::move(*it));
    o->components_.erase(it);
    ++o->componentsVersion_;
}

/*
 * Removes an object and its subtree now: onDisable for every enabled component, then
 * onDestroy, then the handles read empty. The hooks run game code that may destroy, create or
 * reparent objects, even the ones being removed: objects already on their way out are skipped,
 * and children created under a dying object go with it. Memory is freed at the end of the frame,
 * so a hook that destroyed its own object may still return through it.
 */
void Engine::removeNow(GameObject* obj) {
    if (!*obj->lifeToken() || obj->removing_) return;
    std::vector<GameObject*> all;
    collectSubtree(obj, all);
    std::erase_if(all, [](GameObject* o) { return !*o->lifeToken() || o->removing_; });
    for (GameObject* o : all) {
        o->removing_ = true;
        o->markedForDestroy_ = true;
    }
    for (GameObject* o : all) {
        for (auto& s : systems_) s->onActiveChanged(*o, false);
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            scheduler_.stopAllOf(c);
            scheduler_.cancelInvokes(c);
            if (c->enableHooked_) {
                c->enableHooked_ = false;
                c->onDisable();
            }
        }
    }
    for (GameObject* o : all) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!*c->lifeToken()) continue;
            if (c->awoken_) c->onDestroy();
            // onDestroy may start routines or invocations on the dying component.
            scheduler_.stopAllOf(c);
            scheduler_.cancelInvokes(c);
            for (auto& s : systems_) s->onComponentRemoved(*c);
            c->kill();
        }
    }
    for (GameObject* o : all) {
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) c->objectActive_ = false;
        if (o->transform_.watched()) noteWatchedMove();
        o->kill();
    }
    // Objects that the hooks parented under a dying one go with it.
    for (GameObject* o : all) {
        const auto children = o->transform_.children();
        for (Transform* t : children)
            if (*t->gameObject().lifeToken()) removeNow(&t->gameObject());
    }
    obj->transform_.setParent(nullptr, false);
    // One pass each: a scene unload removes many objects.
    for (auto* list : {&components_, &pendingStart_, &fixedList_, &updateList_, &lateList_})
        for (auto& c : *list)
            if (c && !*c->lifeToken()) c = nullptr;
    holes_ = true;
    for (auto& o : objects_)
        if (o && !*o->lifeToken()) zombies_.push_back(std::move(o));  // leaves a null hole
}

void Engine::keepAcrossLoads(GameObject* obj) {
    if (!obj) return;
    // Only a root can be kept; a child is kept with its root.
    GameObject* root = obj;
    while (root->transform_.parent()) root = &root->transform_.parent()->gameObject();
    std::vector<GameObject*> all;
    collectSubtree(root, all);
    for (GameObject* o : all) o->sceneId_ = GameObject::kKeptScene;
}

void Engine::unloadScene(int sceneId) {
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o && *o->lifeToken() && o->sceneId_ == sceneId && !o->transform_.parent())
            roots.push_back(o.get());
    for (GameObject* r : roots) removeNow(r);
    std::erase(objects_, nullptr);
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o && o->alive() && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && o->alive() && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

GameObject* Engine::find(const std::string& nameOrPath, bool includeInactive) const {
    const bool isPath = nameOrPath.find('/') != std::string::npos;
    const std::string_view wanted = nameOrPath;
    for (auto& o : objects_) {
        if (!o || !o->alive() || (!includeInactive && !o->activeInHierarchy_)) continue;
        if (!isPath) {
            if (o->name_ == nameOrPath) return o.get();
            continue;
        }
        // A path ends in the object's own name: only then is the whole path worth building.
        const std::string_view name = o->name_;
        if (!wanted.ends_with(name)) continue;
        if (wanted.size() > name.size() && wanted[wanted.size() - name.size() - 1] != '/') continue;
        if (o->path() == nameOrPath) return o.get();
    }
    return nullptr;
}

}  // namespace qv
