/*
 * Turns the key and pointer levels a source reports into per-frame presses and releases.
 * beginFrame has to run before the source polls, as it empties the last frame's edges and keeps
 * the old pointer state for comparison.
 */
#include "platform/core/input.h"

namespace qv {

void Input::beginFrame() {
    pressed_.clear();
    released_.clear();
    pointerWasDown_ = pointerDown_;
}

void Input::setKey(const std::string& name, bool down) {
    if (down) {
        // Only a key not yet held counts as pressed, so a source may report it down every frame.
        if (held_.insert(name).second) pressed_.insert(name);
    } else if (held_.erase(name)) {
        released_.insert(name);
    }
}

void Input::setPointer(glm::vec2 pos, bool down) {
    pointer_ = pos;
    pointerDown_ = down;
}

void Input::releaseAll() {
    for (auto& k : held_) released_.insert(k);
    held_.clear();
    pointerDown_ = false;
}

}  // namespace qv

namespace qv {

void ScriptedInput::poll(Input& in) {
    // A key pressed once goes up on the following poll, unless it is held by then.
    for (auto& k : releaseNext_)
        if (!held_.count(k)) in.setKey(k, false);
    releaseNext_.clear();
    for (auto& k : held_) in.setKey(k, true);
    for (auto& k : once_) {
        in.setKey(k, true);
        releaseNext_.insert(k);
    }
    once_.clear();
    // Loops over a copy because setKey erases from the held set.
    for (auto& k : std::unordered_set<std::string>(in.heldKeys()))
        if (!held_.count(k) && !releaseNext_.count(k)) in.setKey(k, false);
    for (auto& [n, v] : axes_) in.setAxis(n, v);
    in.setPointer(pointer_, pointerDown_);
}

}  // namespace qv
