#pragma once
// Small helpers the screens share: switching an object referenced from scene data on or off and
// showing a number. Scene data is expected to fill every reference; an empty one is skipped
// rather than crashing the screen.
#include <cstdint>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/graphic.h"

namespace qv::ui {

inline void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

inline void setText(const Ref<Text>& t, std::string s) {
    if (Text* x = t.get()) x->setText(std::move(s));
}

// A plain decimal integer: no label, no grouping.
inline void showNumber(const Ref<Text>& t, std::int32_t n) {
    setText(t, std::to_string(n));
}

}  // namespace qv::ui
