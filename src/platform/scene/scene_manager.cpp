/*
 * Turns scene requests into scene switches. load() and reload() only leave a name in pending_,
 * while loadInBackground() starts a parse on a worker thread and queues the operation in
 * background_. applyPending() later picks at most one of them per call and passes its spec to
 * switchTo(); loadNow() parses and switches at once. Names are checked against the build list when
 * asked for, and a file that fails to parse leaves the current scene in place.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qv {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

// Waits for workers still parsing, so none outlives the manager. A future already taken by
// applyPending() is no longer valid and must not be waited on.
SceneManager::~SceneManager() {
    for (auto& b : background_)
        if (b->future_.valid()) b->future_.wait();
}

const std::vector<std::string>& SceneManager::buildList() {
    if (loaded_) return build_;
    // Set before the file is opened, so a missing or damaged list is reported once and not read
    // again on every lookup.
    loaded_ = true;
    const std::string path = Assets::root() + "/scenes/build.json";
    std::ifstream in(path);
    if (!in) {
        log::errorf("cannot open the scene list '{}'", path);
        return build_;
    }
    try {
        auto doc = nlohmann::json::parse(in);
        for (auto& s : doc.at("scenes")) build_.push_back(s.get<std::string>());
    } catch (const std::exception& e) {
        log::errorf("scene list '{}' is damaged: {}", path, e.what());
        // Drops names read before the bad entry, so the list is either whole or empty.
        build_.clear();
    }
    return build_;
}

int SceneManager::buildIndexOf(const std::string& name) {
    const auto& b = buildList();
    auto it = std::find(b.begin(), b.end(), name);
    return it == b.end() ? -1 : static_cast<int>(it - b.begin());
}

std::string SceneManager::scenePath(const std::string& name) const {
    return Assets::root() + "/scenes/" + name + ".json";
}

bool SceneManager::load(const std::string& name) {
    if (buildIndexOf(name) < 0) {
        log::errorf("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return false;
    }
    // A later request before the next applyPending() overwrites this one: the last name wins.
    pending_ = name;
    return true;
}

bool SceneManager::reload(int buildIndex) {
    const auto& b = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(b.size())) {
        log::errorf("Scene with build index {} couldn't be loaded", buildIndex);
        return false;
    }
    pending_ = b[buildIndex];
    return true;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadInBackground(const std::string& name,
                                                               double simulatedSeconds) {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->name_ = name;
    if (buildIndexOf(name) < 0) {
        log::errorf("Scene '{}' couldn't be loaded because it is not in the build list", name);
        op->failed_ = true;
        op->error_ = "unknown scene";
        return op;
    }
    // Both delays add up: at realtime 10, with 1 second passed in and 0.5 from
    // setSimulatedLoadTime(), the load is ready at 11.5.
    op->readyAt_ = engine_.realtimeSinceStartup() + simulatedSeconds + simulatedLoad_;
    const std::string path = scenePath(name);
    // The lambda holds copies of its strings, so the worker reads nothing from the manager or the
    // operation.
    op->future_ = std::async(std::launch::async, [path, name] {
        std::string err;
        auto spec = parseSceneFile(path, name, err);
        return std::make_pair(std::move(spec), err);
    });
    background_.push_back(op);
    return op;
}

bool SceneManager::loadNow(const std::string& name) {
    if (buildIndexOf(name) < 0) {
        log::errorf("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return false;
    }
    std::string err;
    auto spec = parseSceneFile(scenePath(name), name, err);
    if (!spec) {
        log::error(err);
        return false;
    }
    switchTo(*spec);
    return true;
}

void SceneManager::applyPending() {
    // Background loads: finish parsing, then wait for the release.
    std::shared_ptr<AsyncSceneLoad> ready;
    for (auto& b : background_) {
        if (b->failed_ || b->activated_) continue;
        // A released load whose (simulated) load time is over finishes its parse now: the
        // takeover then comes at the same frame whatever the worker thread's speed, which keeps
        // headless runs repeatable.
        const bool due = b->allow_ && b->readyAt_ - engine_.realtimeSinceStartup() <= 1e-9;
        if (!b->done_ && b->future_.valid() &&
            (due || b->future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            // get() blocks when the load is due but still parsing, and leaves the future invalid,
            // so the result is taken once. A load parsed early keeps its spec here for later
            // calls.
            auto [spec, err] = b->future_.get();
            b->spec_ = std::move(spec);
            if (!b->spec_) {
                // Logged here, on the main thread, so the line sits in frame order.
                log::error(err);
                b->failed_ = true;
                b->error_ = err;
                continue;
            }
        }
        if (!b->done_ && b->spec_) {
            const double wait = b->readyAt_ - engine_.realtimeSinceStartup();
            // 0.45 while simulated time remains, 0.9 once it is over.
            b->progress_ = 0.9f * static_cast<float>(wait <= 0 ? 1.0 : 0.5);
            if (wait <= 1e-9) b->done_ = true;
        }
        // Of several released loads the earliest requested wins; the others stay queued for later
        // calls.
        if (b->done_ && b->allow_ && !ready) ready = b;
    }
    if (ready) {
        pending_.reset();  // the released load wins over an ordinary one asked for meanwhile
        ready->activated_ = true;
        switchTo(*ready->spec_);
        ready->spec_.reset();
    } else if (pending_) {
        const std::string name = *pending_;
        // Cleared before the switch, so a load asked for while the new scene's objects wake is
        // kept for the next call.
        pending_.reset();
        std::string err;
        auto spec = parseSceneFile(scenePath(name), name, err);
        if (!spec) {
            log::error(err);  // the current scene stays
            ++failedLoads_;
        } else {
            switchTo(*spec);
        }
    }
    background_.erase(std::remove_if(background_.begin(), background_.end(),
                                     [](auto& b) { return b->failed_ || b->activated_; }),
                      background_.end());
}

void SceneManager::switchTo(const SceneSpec& spec) {
    const int old = engine_.currentSceneId();
    engine_.unloadScene(old);
    const int id = ++nextSceneId_;
    // The new id, name and index must be in place before buildScene(), which creates objects under
    // the current id and wakes them.
    engine_.setCurrentSceneId(id);
    activeName_ = spec.name;
    activeIndex_ = buildIndexOf(spec.name);
    ++loadCount_;
    buildScene(engine_, spec);
}

}  // namespace qv
