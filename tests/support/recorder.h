#pragma once
// A component that writes every hook it receives into a journal ("A.update"), with optional
// actions per hook, so tests can read the engine's calls back as a table.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace qv::test {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public Behaviour {
public:
    std::string label;  // defaults to the object's name
    int hits = 0;       // a field scene data can set
    Ref<GameObject> other;
    MethodCall handler;
    std::function<void(Recorder&)> onAwake, onStart, onUpdate, onLateUpdate, onFixed, onDestroyed;

    void awake() override { note("awake", onAwake); }
    void onEnable() override { note("onEnable", {}); }
    void onDisable() override { note("onDisable", {}); }
    void start() override { note("start", onStart); }
    void fixedUpdate() override { note("fixedUpdate", onFixed); }
    void update() override { note("update", onUpdate); }
    void lateUpdate() override { note("lateUpdate", onLateUpdate); }
    void onDestroy() override { note("onDestroy", onDestroyed); }
    void tick() { note("tick", {}); }

    static void describe(ClassInfo<Recorder>& c) {
        c.field("label", &Recorder::label)
            .field("hits", &Recorder::hits)
            .field("other", &Recorder::other)
            .field("handler", &Recorder::handler)
            .method("tick", &Recorder::tick);
    }

    std::string who() const { return label.empty() ? gameObject().name() : label; }

private:
    void note(const char* hook, const std::function<void(Recorder&)>& action) {
        journal().push_back(who() + "." + hook);
        if (action) action(*this);
    }
};

inline void registerTestTypes() {
    registerType<Recorder>("Recorder");
}

// A fresh engine with a fixed clock of `dt` real seconds per frame.
inline std::unique_ptr<Engine> makeEngine(double dt = 1.0 / 60.0) {
    registerTestTypes();
    journal().clear();
    EngineConfig cfg;
    cfg.clock = std::make_unique<FixedClock>(dt);
    return std::make_unique<Engine>(std::move(cfg));
}

}  // namespace qv::test
