#pragma once
// Scenes by name and build index. A load asked for in one frame takes effect in the next
// frame's scene-switch phase. A background load parses on a worker thread and stays held until
// allowActivation(); it then replaces the current scene in the first scene-switch phase after
// both the parse and any simulated load time have finished.
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/scene_loader.h"

namespace qv {

class Engine;

class AsyncSceneLoad {
public:
    void allowActivation() { allow_ = true; }
    bool activationAllowed() const { return allow_; }
    // Parsed and past its simulated load time; activation may still be held.
    bool isDone() const { return done_; }
    // True once the scene has replaced the current one.
    bool activated() const { return activated_; }
    // 0..0.9 while loading or held, 1 once activated.
    float progress() const { return activated_ ? 1.0f : (done_ ? 0.9f : progress_); }
    const std::string& sceneName() const { return name_; }
    const std::string& error() const { return error_; }
    bool failed() const { return failed_; }
    // Blocks until the loading thread has parsed the file (tests: makes the frame of the
    // activation independent of thread timing). The result is taken in the next scene phase.
    void waitUntilParsed() const {
        if (future_.valid()) future_.wait();
    }

private:
    friend class SceneManager;
    std::string name_;
    std::future<std::pair<std::unique_ptr<SceneSpec>, std::string>> future_;  // spec or error
    std::unique_ptr<SceneSpec> spec_;
    std::string error_;
    double readyAt_ = 0;  // realtime at which the simulated load time has passed
    float progress_ = 0;
    bool allow_ = false, done_ = false, activated_ = false, failed_ = false;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Scene list in build order (index 0 is the splash scene). Read from build.json on first
    // use; tests may set it.
    const std::vector<std::string>& buildList();
    void setBuildList(std::vector<std::string> names) {
        build_ = std::move(names);
        loaded_ = true;
    }
    int buildIndexOf(const std::string& name);

    // False (and a log line) when the name is not in the build list.
    bool load(const std::string& name);
    bool reload(int buildIndex);
    std::shared_ptr<AsyncSceneLoad> loadInBackground(const std::string& name,
                                                     double simulatedSeconds = 0);
    // Extra seconds every later background load pretends to take (tests, --load-delay).
    void setSimulatedLoadTime(double s) { simulatedLoad_ = s; }

    // Builds a scene at once, outside the frame (start-up and tests); false on error.
    bool loadNow(const std::string& name);

    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneIndex() const { return activeIndex_; }
    // Loads that replaced a scene so far.
    int loadCount() const { return loadCount_; }
    // load()s whose scene file could not be read (the current scene stayed; the log says why): a
    // screen waiting for its load can tell the player instead of waiting for ever.
    int failedLoadCount() const { return failedLoads_; }

    // Phase 2 of the frame.
    void applyPending();

    std::string scenePath(const std::string& name) const;

private:
    void switchTo(const SceneSpec& spec);

    Engine& engine_;
    std::vector<std::string> build_;
    bool loaded_ = false;
    std::optional<std::string> pending_;
    std::vector<std::shared_ptr<AsyncSceneLoad>> background_;
    std::string activeName_;
    int activeIndex_ = -1;
    int nextSceneId_ = 1;
    int loadCount_ = 0;
    int failedLoads_ = 0;
    double simulatedLoad_ = 0;
};

}  // namespace qv
