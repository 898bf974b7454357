#pragma once
// Keys by name ("up", "a", "space", "escape", "f9", ...), pointer and touches, and the driving
// axes that the on-screen controls, keyboard, gamepad and tilt all feed. A source (window or
// script) fills it at the start of every frame; game code only reads.
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

struct Touch {
    int id = 0;
    glm::vec2 position{0};  // pixels, origin top-left
    enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
public:
    // Called by the engine at the start of the frame, before the source polls.
    void beginFrame();

    // Sources call these.
    void setKey(const std::string& name, bool down);
    void setPointer(glm::vec2 pos, bool down);
    void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    void setAxis(const std::string& name, float value) { axes_[name] = value; }
    void releaseAll();

    // Game code reads these.
    bool getKey(const std::string& name) const { return held_.count(name) != 0; }
    bool getKeyDown(const std::string& name) const { return pressed_.count(name) != 0; }
    bool getKeyUp(const std::string& name) const { return released_.count(name) != 0; }
    glm::vec2 pointer() const { return pointer_; }
    bool pointerDown() const { return pointerDown_; }
    bool pointerPressed() const { return pointerDown_ && !pointerWasDown_; }
    bool pointerReleased() const { return !pointerDown_ && pointerWasDown_; }
    const std::vector<Touch>& touches() const { return touches_; }
    float axis(const std::string& name) const {
        auto it = axes_.find(name);
        return it == axes_.end() ? 0.0f : it->second;
    }
    const std::unordered_set<std::string>& heldKeys() const { return held_; }
    const std::unordered_set<std::string>& pressedKeys() const { return pressed_; }
    bool anyKeyDown() const { return !pressed_.empty(); }

private:
    std::unordered_set<std::string> held_, pressed_, released_;
    std::unordered_map<std::string, float> axes_;
    glm::vec2 pointer_{0};
    bool pointerDown_ = false, pointerWasDown_ = false;
    std::vector<Touch> touches_;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void poll(Input& input) = 0;
};

}  // namespace qv

namespace qv {

// Input from a script or a test: keys held until released, keys pressed for one frame, axes.
class ScriptedInput : public InputSource {
public:
    void hold(const std::string& key) { held_.insert(key); }
    void release(const std::string& key) { held_.erase(key); }
    void pressOnce(const std::string& key) { once_.insert(key); }
    void setAxis(const std::string& name, float v) { axes_[name] = v; }
    void clearAxes() { axes_.clear(); }
    void setPointer(glm::vec2 p, bool down) {
        pointer_ = p;
        pointerDown_ = down;
    }
    void poll(Input& in) override;

private:
    std::unordered_set<std::string> held_, once_, releaseNext_;
    std::unordered_map<std::string, float> axes_;
    glm::vec2 pointer_{0};
    bool pointerDown_ = false;
};

}  // namespace qv
