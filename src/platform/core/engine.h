#pragma once
// One run of the game: objects, scenes, clock, scheduler, systems (physics, rendering, audio),
// the saved store and services. Tests make a fresh Engine per case; creating one resets the
// game's static slots as a process start would.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/scheduler.h"
// Complete here so that code making an EngineConfig need not know the store's header.
#include "platform/core/kv_store.h"

namespace qv {

class SceneManager;
class AudioSystem;

// A subsystem the frame calls at its fixed points (physics, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void afterInput() {}              // phase 1, once the source has polled (UI routing)
    virtual void beforeFixedSteps() {}        // phase 4, before its first fixedUpdate
    virtual void fixedStep(double /*dt*/) {}  // phase 4, after every fixedUpdate
    virtual void afterFixedSteps() {}         // phase 4, after its last step (or none)
    virtual void render() {}                  // phase 8
    virtual void endFrame() {}                // phase 9, before removals
    virtual void onActiveChanged(GameObject&, bool /*active*/) {}
    // Every component, when it is added (before its awake) and when it is removed (after its
    // onDestroy), so that a system keeps its own lists (see ComponentList) instead of walking the
    // objects each frame. A system added later first hears of every component already there.
    virtual void onComponentAdded(Component&) {}
    virtual void onComponentRemoved(Component&) {}
    // Adds this system's part of a state dump (a JSON object as text, or empty).
    virtual std::string dumpState() const { return {}; }
};

struct EngineConfig {
    std::unique_ptr<Clock> clock;          // FixedClock(1/60) when null
    std::unique_ptr<KeyValueStore> store;  // in-memory when null
    std::unique_ptr<InputSource> input;    // none when null
    std::string dataDir;                   // where logs, saves and files go
    double fixedDeltaTime = 0.02;          // scaled seconds per fixed step
    int maxFixedStepsPerFrame = 8;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one whole frame; see engine.cpp for the order of its phases.
    void frame();
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until `seconds` of unscaled (real, or fixed-clock) time have passed.
    void runSeconds(double seconds);

    // --- objects ---------------------------------------------------------------------------
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    void destroy(GameObject* obj);           // removed at the end of the frame
    void destroy(Component* c);              // removed at the end of the frame
    void destroyImmediate(GameObject* obj);  // removed now; its handles empty at once
    void keepAcrossLoads(GameObject* obj);

    // Active objects only, as the game expects; first in creation order.
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findObjectsWithTag(const std::string& tag) const;
    // By name, or by path "Root/Child" from a root object.
    GameObject* find(const std::string& nameOrPath, bool includeInactive = false) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (!o || !o->alive() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (!o || !o->alive() || (!includeInactive && !o->activeInHierarchy())) continue;
            for (T* t : o->getComponents<T>()) out.push_back(t);
        }
        return out;
    }
    // Creation order. Within a frame an object removed at once leaves a null entry (swept at the
    // end of the frame): skip nulls, and objects that are not alive().
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- time ------------------------------------------------------------------------------
    double time() const { return time_; }            // scaled, since start
    double deltaTime() const { return deltaTime_; }  // scaled, this frame
    double unscaledDeltaTime() const { return unscaledDelta_; }
    double realtimeSinceStartup() const { return realTime_; }
    double fixedDeltaTime() const { return config_.fixedDeltaTime; }
    long frameCount() const { return frameCount_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    int fixedStepsThisFrame() const { return fixedStepsThisFrame_; }
    // The clock between two frames: what the next frame advances from. A replay puts back the
    // state its recording began from, so every later frame adds up to the same doubles.
    struct ClockState {
        double time = 0, realTime = 0, accumulator = 0, timeScale = 1;
    };
    ClockState clockState() const { return {time_, realTime_, accumulator_, timeScale_}; }
    void restoreClockState(const ClockState& s);
    long fixedStepCount() const { return fixedStepCount_; }
    // How far this frame's time lies between the last fixed step and the next, 0..1.
    double fixedStepFraction() const {
        return config_.fixedDeltaTime > 0 ? accumulator_ / config_.fixedDeltaTime : 0.0;
    }
    // Rises when a watched transform moves or its object is removed (see Transform::watchMoves).
    std::uint64_t watchedMoves() const { return watchedMoves_; }
    void noteWatchedMove() { ++watchedMoves_; }

    Scheduler& scheduler() { return scheduler_; }
    Input& input() { return input_; }
    void setInputSource(std::unique_ptr<InputSource> s) { config_.input = std::move(s); }
    InputSource* inputSource() const { return config_.input.get(); }
    SceneManager& scenes() { return *scenes_; }
    KeyValueStore& store() { return *config_.store; }
    AudioSystem& audio() { return *audio_; }
    const std::string& dataDir() const { return config_.dataDir; }

    // --- systems and services ----------------------------------------------------------
    template <class T>
    T* addSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        systems_.push_back(std::move(s));
        systemsByType_[typeid(T)] = raw;
        introduceComponents(*raw);
        return raw;
    }
    template <class T>
    T* system() const {
        auto it = systemsByType_.find(typeid(T));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return systems_; }

    // Service locator for platform services (analytics, ads, bridge, ...): one instance per
    // interface type; null when none was provided.
    template <class T>
    void provide(std::shared_ptr<T> service) {
        services_[typeid(T)] = std::static_pointer_cast<void>(std::move(service));
    }
    template <class T>
    T* service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Called by GameObject and SceneManager.
    void onActivated(GameObject& o);
    void onDeactivated(GameObject& o);
    void onComponentAdded(Component& c);
    int currentSceneId() const { return currentSceneId_; }
    void setCurrentSceneId(int id) { currentSceneId_ = id; }
    // Scene instantiation builds objects without waking them, then wakes them in file order.
    void setBuilding(bool b) { building_ = b; }
    bool building() const { return building_; }
    void wakeBuilt(const std::vector<GameObject*>& inFileOrder);
    // Removes every object of a scene at once (onDisable, onDestroy).
    void unloadScene(int sceneId);

private:
    void introduceComponents(EngineSystem& s);
    void runStartPhase();
    void runFixedSteps();
    template <class F>
    void forEachLive(const std::vector<Component*>& list, F&& hook);
    void endOfFrame();
    void removeNow(GameObject* obj);
    void removeComponentNow(Component* c);

    EngineConfig config_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order; null holes until end of frame
    // Those whose type overrides the hook, in creation order; holes as above.
    std::vector<Component*> fixedList_, updateList_, lateList_;
    bool holes_ = false;  // a removal left null entries to sweep at the end of the frame
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<std::unique_ptr<GameObject>> zombies_;  // removed, freed at the end of frame
    std::vector<std::unique_ptr<Component>> zombieComponents_;
    Scheduler scheduler_;
    Input input_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<AudioSystem> audio_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

    double time_ = 0, deltaTime_ = 0, unscaledDelta_ = 0, realTime_ = 0, accumulator_ = 0;
    double timeScale_ = 1.0;
    long frameCount_ = 0;
    long fixedStepCount_ = 0;
    int fixedStepsThisFrame_ = 0;
    std::uint64_t nextCreationOrder_ = 1;
    std::uint64_t watchedMoves_ = 0;
    int currentSceneId_ = 1;
    bool building_ = false;
    bool removing_ = false;
};

}  // namespace qv
