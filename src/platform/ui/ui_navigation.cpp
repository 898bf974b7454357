/*
 * Turns navigation keys into focus moves and button clicks. On a key, update() collects the
 * buttons that a click at their centre would reach, in reading order, and then goes back, confirms
 * or moves, in that priority. The remembered button and the flag that shows it are separate, so
 * hiding the ring does not lose the place. The button rectangles and hit tests come from the
 * UISystem's last layout, which must therefore run before update().
 */
#include "platform/ui/ui_navigation.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace qv {

namespace {

const char* const kConfirm[] = {"return", "keypad enter", "space"};
const char* const kBack[] = {"backspace", "pad_b"};

bool anyDown(const Input& in, const char* const* keys, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (in.getKeyDown(keys[i])) return true;
    return false;
}

glm::vec2 centre(const Rect& r) {
    return r.min + r.size * 0.5f;
}

// Starts at the object itself and returns the nearest canvas on the way up, so a nested canvas
// decides for its own buttons.
const Canvas* canvasOf(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

// Matches part of the object's name in any case, so "BackButton" and "panel_close" both count.
// Renaming a button object can change what the back keys do.
bool isBackButton(const GameObject& o) {
    std::string n = o.name();
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return n.find("back") != std::string::npos || n.find("close") != std::string::npos;
}

// The first focus goes to the screen's main button: the biggest, the first in reading order
// among equals (Play on the menu, Next in the garage).
Button* mainButton(const std::vector<Button*>& buttons) {
    Button* best = nullptr;
    float bestArea = -1;
    for (Button* b : buttons) {
        const glm::vec2 s = b->gameObject().getComponent<RectTransform>()->screenRect().size;
        // A later button must be larger by more than one square pixel, so tiny rounding
        // differences do not beat the one that reads first. Starting at -1 lets the first button
        // with a visible area win, so a non-empty candidate list gives a non-null result.
        if (s.x * s.y > bestArea + 1.0f) bestArea = s.x * s.y, best = b;
    }
    return best;
}

// Reading order: top to bottom, then left to right.
bool readsBefore(const Rect& a, const Rect& b) {
    // Tops within 4 pixels count as one row: at 100 and 103 the left one comes first, at 100 and
    // 110 the upper one.
    if (std::abs(a.min.y - b.min.y) > 4.0f) return a.min.y < b.min.y;
    return a.min.x < b.min.x;
}

}  // namespace

// Scores each centre by its distance ahead plus twice its distance to the side; the lowest wins.
// Going right, a button 100 ahead scores 100 and beats one 60 ahead and 30 aside, which scores
// 120. The direction must have unit length for these to be pixels.
int nearestInDirection(const Rect& from, glm::vec2 direction, const std::vector<Rect>& rects) {
    const glm::vec2 c = centre(from);
    int best = -1;
    float bestScore = 1e30f;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const glm::vec2 d = centre(rects[i]) - c;
        const float ahead = glm::dot(d, direction);
        // This also drops the focused button itself, whose distance ahead is 0, so the caller may
        // leave it in the list.
        if (ahead <= 1.0f) continue;  // behind or level with the focus
        const float aside = std::abs(d.x * direction.y - d.y * direction.x);
        const float score = ahead + 2.0f * aside;
        if (score < bestScore) bestScore = score, best = int(i);
    }
    return best;
}

std::vector<Button*> UiNavigator::candidates(Engine& engine, UISystem& ui) const {
    std::vector<Button*> out;
    for (Button* b : engine.findObjectsOfType<Button>()) {
        if (!b->isActiveAndEnabled() || !b->interactable) continue;
        const Canvas* canvas = canvasOf(b->gameObject());
        if (!canvas || !canvas->keyNavigation) continue;
        auto* rt = b->gameObject().getComponent<RectTransform>();
        if (!rt || rt->screenRect().size.x <= 0 || rt->screenRect().size.y <= 0) continue;
        // The real hit test decides, so the keys reach just what a pointer could click at that
        // point.
        Component* handler = nullptr;
        ui.handlerAt(centre(rt->screenRect()), &handler);
        if (handler != b) continue;  // covered by a panel, or off screen
        out.push_back(b);
    }
    std::sort(out.begin(), out.end(), [](Button* a, Button* b) {
        return readsBefore(a->gameObject().getComponent<RectTransform>()->screenRect(),
                           b->gameObject().getComponent<RectTransform>()->screenRect());
    });
    return out;
}

void UiNavigator::update(Engine& engine, UISystem& ui, const Input& in) {
    // Only the ring is hidden; focus_ stays, and the next key shows it at the same button if that
    // can still be clicked.
    if (in.pointerPressed() || !in.touches().empty()) shown_ = false;
    struct Move {
        const char* key;
        glm::vec2 direction;
    };
    const Move moves[] = {{"up", {0, -1}}, {"down", {0, 1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
    const Move* move = nullptr;
    // There is no early exit, so with several arrows pressed in one frame the last in the table
    // wins: right over left over down over up.
    for (const Move& m : moves)
        if (in.getKeyDown(m.key)) move = &m;
    const bool confirm = anyDown(in, kConfirm, std::size(kConfirm));
    const bool back = anyDown(in, kBack, std::size(kBack));
    if (!move && !confirm && !back) return;

    const std::vector<Button*> here = candidates(engine, ui);
    if (here.empty()) {
        shown_ = false;
        return;
    }
    Button* current = focus_.get();
    // A remembered button that was covered, disabled or removed counts as no focus, and the main
    // button takes its place.
    if (current && std::find(here.begin(), here.end(), current) == here.end()) current = nullptr;
    if (back) {
        for (Button* b : here)
            if (isBackButton(b->gameObject())) {
                b->click();
                // Leaves at once, since a click can change the screen and the list was collected
                // before it.
                return;
            }
        return;
    }
    if (confirm) {
        // Enter on a screen with no focus shown yet only shows it: a stray key clicks nothing.
        if (current && shown_) {
            current->click();
        } else {
            focus_ = current ? current : mainButton(here);
            shown_ = true;
        }
        return;
    }
    // The first arrow key only reveals the focus; moving starts with the next one.
    if (!current || !shown_) {
        focus_ = current ? current : mainButton(here);
        shown_ = true;
        return;
    }
    std::vector<Rect> rects;
    for (Button* b : here)
        rects.push_back(b->gameObject().getComponent<RectTransform>()->screenRect());
    const int next = nearestInDirection(
        current->gameObject().getComponent<RectTransform>()->screenRect(), move->direction, rects);
    // With nothing in that direction the focus stays where it is, without wrapping round.
    if (next >= 0) focus_ = here[std::size_t(next)];
}

std::vector<UIDrawItem> UiNavigator::ring() const {
    std::vector<UIDrawItem> out;
    Button* b = focused();
    if (!b || !b->isActiveAndEnabled()) return out;
    auto* rt = b->gameObject().getComponent<RectTransform>();
    if (!rt) return out;
    const Rect r = rt->screenRect();
    const float w = kRingWidth, gap = 3.0f;
    // The ring lies outside the button: with a left edge at 100, a gap of 3 and a width of 4, its
    // bar covers 93 to 97.
    const glm::vec2 lo = r.min - glm::vec2(gap + w), hi = r.max() + glm::vec2(gap + w);
    auto bar = [&](glm::vec2 a, glm::vec2 b) {
        UIDrawItem item;
        item.kind = UIDrawItem::Kind::Image;
        item.rect.min = a;
        item.rect.size = b - a;
        item.color = Color(1.0f, 0.82f, 0.29f, 1.0f);
        item.graphic = nullptr;
        item.canvasSortOrder = 1 << 20;
        out.push_back(item);
    };
    bar(lo, {hi.x, lo.y + w});
    bar({lo.x, hi.y - w}, hi);
    // The side bars stop short of the top and bottom ones, so no corner is drawn twice.
    bar({lo.x, lo.y + w}, {lo.x + w, hi.y - w});
    bar({hi.x - w, lo.y + w}, {hi.x, hi.y - w});
    return out;
}

}  // namespace qv
