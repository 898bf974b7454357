/*
 * Lays out the canvases, routes pointers to handlers and produces the list of things to draw. Each
 * layout pass rebuilds order_, with parents before children and lower canvases first; drawing
 * reads it forwards and hit testing backwards, so the topmost element is hit first. afterInput()
 * lays out, routes the mouse, touches and queued taps, runs key navigation and then feeds the
 * driving axes. drawList() lays out again before it builds its items. Per-pointer records remember
 * the hovered and pressed components between frames, and are cleaned up when those are disabled or
 * removed.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drive_controls.h"
#include "platform/ui/ui_navigation.h"
#include "platform/ui/font.h"

namespace qv {

// --- text ----------------------------------------------------------------------------------

float EstimateMeasurer::width(const std::string& s, float px) const {
    float w = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = nextCodepoint(s, i);
        w += px * (cp == U' ' ? 0.3f : 0.55f);
    }
    return w;
}

namespace {

// Splits a word wider than `width` into pieces that fit (at least one code point each).
void splitLongWord(const std::string& word, float width, float px, const TextMeasurer& m,
                   std::vector<std::string>& out) {
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
        const std::size_t at = i;
        nextCodepoint(word, i);
        std::string next = piece + word.substr(at, i - at);
        // The check for an empty piece lets a single code point through even when it is wider than
        // the line, so no empty piece comes out and the loop always advances.
        if (!piece.empty() && m.width(next, px) > width) {
            out.push_back(piece);
            piece = word.substr(at, i - at);
        } else {
            piece = std::move(next);
        }
    }
    if (!piece.empty()) out.push_back(piece);
}

// Greedy wrapping: words join the current line while the whole candidate still fits. It returns at
// least one line, even for an empty paragraph, which keeps blank lines in the text and lets
// layoutText subtract one from the line count.
std::vector<std::string> breakParagraph(const std::string& para, float width, float px, bool wrap,
                                        const TextMeasurer& m) {
    std::vector<std::string> lines;
    if (!wrap || width <= 0) {
        lines.push_back(para);
        return lines;
    }
    std::string line;
    std::size_t i = 0;
    // Runs up to and including the end, so an empty paragraph or a trailing space still gives one
    // empty word. The last word sets i to size + 1, which ends the loop.
    while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        if (sp == std::string::npos) sp = para.size();
        const std::string word = para.substr(i, sp - i);
        i = sp + 1;
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (m.width(candidate, px) <= width) {
            line = candidate;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        if (m.width(word, px) <= width) {
            line = word;
        } else {
            std::vector<std::string> pieces;
            splitLongWord(word, width, px, m, pieces);
            // The last piece stays open so that following words can join it. At 10 pixels with the
            // estimated widths and a width of 50, "abcdefghijkl" gives the line "abcdefghi" and
            // leaves "jkl", to which "mn" is then added.
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k) lines.push_back(pieces[k]);
            if (!pieces.empty()) line = pieces.back();
        }
    }
    lines.push_back(line);
    return lines;
}

// Works because TextAnchor lists three columns per row: LowerCenter is 7, which gives column 1
// here and row 2 below.
int column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}  // 0 left, 1 centre, 2 right
int row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}  // 0 upper, 1 middle, 2 lower

}  // namespace

// Splits at newlines, wraps each paragraph, then places the lines as one block. Text too tall for
// the rectangle is not cut: upper alignment overflows at the bottom, lower at the top and middle
// at both ends.
std::vector<TextLine> layoutText(const std::string& text, const Rect& r, float px, TextAnchor align,
                                 bool wrap, float lineSpacing, const TextMeasurer& m) {
    std::vector<std::string> raw;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? nl : nl - start);
        for (auto& l : breakParagraph(para, r.size.x, px, wrap, m)) raw.push_back(std::move(l));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const float natural = m.lineHeight(px);
    const float step = natural * lineSpacing;
    // Spacing counts only between lines. Three lines of height 20 at spacing 1.5 step by 30 and
    // take 80, so in a rectangle 100 high the middle alignment leaves 10 above and below.
    const float total = step * static_cast<float>(raw.size() - 1) + natural;
    float top = r.min.y;
    if (row(align) == 1) top = r.min.y + (r.size.y - total) * 0.5f;
    if (row(align) == 2) top = r.min.y + r.size.y - total;
    std::vector<TextLine> out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        TextLine l;
        l.width = m.width(raw[i], px);
        float x = r.min.x;
        if (column(align) == 1) x = r.min.x + (r.size.x - l.width) * 0.5f;
        if (column(align) == 2) x = r.min.x + r.size.x - l.width;
        // The origin is on the baseline, hence the ascent added to the line's top.
        l.origin = glm::vec2(x, top + step * static_cast<float>(i) + m.ascent(px));
        l.text = std::move(raw[i]);
        out.push_back(std::move(l));
    }
    return out;
}

// --- layout --------------------------------------------------------------------------------

UISystem::UISystem(Engine& engine)
    : engine_(engine),
      measurer_(std::make_shared<EstimateMeasurer>()),
      navigator_(std::make_unique<UiNavigator>()) {}
// Defined here because destroying navigator_ needs the complete UiNavigator type.
UISystem::~UISystem() = default;

void UISystem::setTextMeasurer(std::shared_ptr<TextMeasurer> m) {
    // Null goes back to the estimate, so measurer_ is never null when drawList() uses it.
    measurer_ = m ? std::move(m) : std::make_shared<EstimateMeasurer>();
}

namespace {
// Starts at the parent, so a canvas does not count itself. Layout begins only at canvases without
// another above; nested ones are visited as ordinary children.
bool hasCanvasAbove(const GameObject& o) {
    for (Transform* p = o.transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<Canvas>()) return true;
    return false;
}
}  // namespace

void UISystem::layout() {
    order_.clear();
    std::vector<Canvas*> canvases;
    canvases_.forEach([&canvases](Canvas& c) {
        if (c.isActiveAndEnabled() && !hasCanvasAbove(c.gameObject())) canvases.push_back(&c);
    });
    // Stable, so canvases with equal sortOrder keep the order in which the list yields them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* c : canvases) {
        const float scale = c->layoutScaleFor(screen_);
        c->scale_ = scale;
        // The canvas covers the whole screen in its own units. With a 1280x720 reference,
        // fitReference on and a 2560x1080 screen, the scale is 1.5 and the size about 1707x720;
        // layoutIn then shares out the extra width.
        c->size_ = screen_ / scale;
        const Rect root{glm::vec2(0), c->size_};
        const Rect reference{glm::vec2(0), c->referenceResolution};
        GameObject& o = c->gameObject();
        if (RectTransform* rt = o.getComponent<RectTransform>()) {
            rt->canvasRect_ = root;
            // A canvas's own RectTransform always gets the full screen; its anchors and size are
            // not used.
            rt->screenRect_ = Rect{glm::vec2(0), screen_};
            order_.push_back(Entry{rt, c, scale});
        }
        for (Transform* child : o.transform().children())
            visit(child->gameObject(), root, reference, *c, scale);
    }
}

// Walks depth first, carrying two rectangles: the real one and the one at the reference
// resolution, which a child needs to tell how far its parent was stretched. An object without a
// RectTransform passes both on unchanged, and an inactive one drops its whole subtree.
void UISystem::visit(GameObject& o, const Rect& parent, const Rect& parentReference, Canvas& canvas,
                     float scale) {
    if (!o.activeInHierarchy()) return;
    Rect r = parent, ref = parentReference;
    if (RectTransform* rt = o.getComponent<RectTransform>()) {
        r = rt->layoutIn(parent, parentReference, ref);
        // The transform's scale grows or shrinks the element about its pivot.
        const glm::vec3 s = o.transform().localScale();
        if (s.x != 1.0f || s.y != 1.0f) {
            // Both rectangles are scaled, or children would take the scaling for stretching by the
            // screen. A width of 100 from 0 with pivot 0.5 and scale 2 becomes 200 from -50. A
            // negative scale still gives a positive size.
            for (Rect* each : {&r, &ref}) {
                const glm::vec2 pivotPoint = each->min + each->size * rt->pivot;
                each->size *= glm::abs(glm::vec2(s));
                each->min = pivotPoint - each->size * rt->pivot;
            }
        }
        rt->canvasRect_ = r;
        rt->screenRect_ = Rect{r.min * scale, r.size * scale};
        order_.push_back(Entry{rt, &canvas, scale});
    }
    for (Transform* child : o.transform().children())
        visit(child->gameObject(), r, ref, canvas, scale);
}

// --- hit testing ---------------------------------------------------------------------------

Graphic* UISystem::hitTest(glm::vec2 p) {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        RectTransform* rt = it->rect.get();
        Canvas* c = it->canvas.get();
        if (!rt || !c || !c->isActiveAndEnabled()) continue;
        GameObject& o = rt->gameObject();
        if (!o.activeInHierarchy() || !rt->screenRect().contains(p)) continue;
        for (Graphic* g : o.getComponents<Graphic>())
            if (g->raycastTarget && g->isActiveAndEnabled()) return g;
    }
    return nullptr;
}

// Climbs from the topmost graphic to the nearest enabled handler, so a label or icon passes its
// press to the button around it. Elements under that graphic are not tried, even when it has no
// handler.
PointerHandler* UISystem::handlerAt(glm::vec2 p, Component** handlerComponent) {
    if (handlerComponent) *handlerComponent = nullptr;
    Graphic* g = hitTest(p);
    if (!g) return nullptr;
    for (GameObject* o = &g->gameObject(); o;
         o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        for (auto& c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || c->markedForDestroy() || !c->isActiveAndEnabled()) continue;
            if (!h->acceptsPointer()) return nullptr;  // greyed out: it blocks, and does nothing
            if (handlerComponent) *handlerComponent = c.get();
            return h;
        }
        // The canvas's own handlers have had their turn by now; objects above it get nothing.
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

// pressOnUi is fixed at the press, so a finger that slides off an element still counts until it is
// lifted.
bool UISystem::anyPointerOnUi() const {
    for (auto& [id, p] : pointers_)
        if (p.down && p.pressOnUi) return true;
    return false;
}

// --- routing -------------------------------------------------------------------------------

namespace {
PointerHandler* asHandler(Component* c) {
    return dynamic_cast<PointerHandler*>(c);
}
// Checked before each event to a remembered component, which may have been disabled or destroyed
// since it was stored.
bool live(Component* c) {
    return c && c->alive() && c->isActiveAndEnabled();
}
}  // namespace

void UISystem::updateHover(Pointer& p) {
    Component* now = nullptr;
    handlerAt(p.position, &now);
    Component* was = p.hovered.get();
    if (now == was) return;
    PointerEvent e;
    e.position = p.position;
    e.pressPosition = p.pressPosition;
    if (live(was)) asHandler(was)->onPointerExit(e);
    // Stored between the two calls, so the old handler sees its exit before the new one sees its
    // enter.
    p.hovered.reset(now);
    if (now) asHandler(now)->onPointerEnter(e);
}

void UISystem::pointerDown(int id, glm::vec2 pos) {
    Pointer& p = pointers_[id];
    // A second press without a release counts as a move, so the handler that holds the pointer
    // keeps it.
    if (p.down) {
        pointerMove(id, pos);
        return;
    }
    p.down = true;
    p.position = p.pressPosition = pos;
    // True for any graphic that takes pointers, even one without a handler, such as a plain panel.
    p.pressOnUi = hitTest(pos) != nullptr;
    updateHover(p);
    Component* c = nullptr;
    PointerHandler* h = handlerAt(pos, &c);
    // Remembered before the handler runs, so if it disables its own object, onActiveChanged() can
    // clear the entry.
    p.pressed.reset(c);
    if (h) {
        PointerEvent e{id, pos, pos, false};
        h->onPointerDown(e);
    }
}

void UISystem::pointerMove(int id, glm::vec2 pos) {
    Pointer& p = pointers_[id];
    p.position = pos;
    updateHover(p);
    Component* c = p.pressed.get();
    // Drags go to the pressed handler wherever the pointer is now, even outside its element.
    if (p.down && live(c)) asHandler(c)->onPointerDrag(PointerEvent{id, pos, p.pressPosition});
}

void UISystem::pointerUp(int id, glm::vec2 pos) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    Pointer& p = it->second;
    p.down = false;
    p.position = pos;
    Component* c = p.pressed.get();
    // Cleared before the callback, so the pointer already counts as released while the handler
    // runs.
    p.pressed.reset();
    if (live(c)) {
        Component* over = nullptr;
        // The release is over its target only if a fresh lookup finds the same component, so
        // something that has come to cover it since the press makes this false.
        handlerAt(pos, &over);
        asHandler(c)->onPointerUp(PointerEvent{id, pos, p.pressPosition, over == c});
    }
    if (id != kMousePointer) {
        // A lifted finger hovers nothing.
        Component* h = pointers_[id].hovered.get();
        if (live(h)) asHandler(h)->onPointerExit(PointerEvent{id, pos, pos});
        pointers_.erase(id);
    } else {
        updateHover(pointers_[id]);
    }
}

// Ends a pointer without a click: the pressed handler gets a release marked as not over its
// target, then the hovered one gets its exit, and the record is erased.
void UISystem::cancel(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    Component* c = p.pressed.get();
    if (p.down && live(c))
        asHandler(c)->onPointerUp(PointerEvent{id, p.position, p.pressPosition, false});
    Component* h = p.hovered.get();
    if (live(h)) asHandler(h)->onPointerExit(PointerEvent{id, p.position, p.pressPosition});
    pointers_.erase(it);
}

void UISystem::routeFromInput() {
    const Input& in = engine_.input();
    // The mouse, once it has moved or pressed (a pointer parked at 0,0 hovers nothing).
    const glm::vec2 m = in.pointer();
    if (in.pointerDown() || m != lastMouse_) mouseSeen_ = true;
    if (mouseSeen_) {
        auto it = pointers_.find(kMousePointer);
        const bool wasDown = it != pointers_.end() && it->second.down;
        if (in.pointerDown() && !wasDown) {
            pointerDown(kMousePointer, m);
        } else if (in.pointerDown()) {
            if (m != lastMouse_) pointerMove(kMousePointer, m);
        } else if (wasDown) {
            pointerUp(kMousePointer, m);
        } else if (m != lastMouse_ || it == pointers_.end()) {
            pointerMove(kMousePointer, m);
        }
    }
    lastMouse_ = m;

    // Touches; a finger that vanished without an Ended phase is cancelled.
    std::unordered_set<int> seen;
    for (const Touch& t : in.touches()) {
        seen.insert(t.id);
        auto it = pointers_.find(t.id);
        const bool down = it != pointers_.end() && it->second.down;
        if (t.phase == Touch::Phase::Ended) {
            if (down) pointerUp(t.id, t.position);
        } else if (!down) {
            pointerDown(t.id, t.position);
        } else if (t.position != it->second.position) {
            pointerMove(t.id, t.position);
        }
    }
    std::vector<int> gone;
    for (auto& [id, p] : pointers_)
        if (id >= 0 && !seen.count(id)) gone.push_back(id);
    for (int id : gone) cancel(id);

    // Automation taps: a press and a release at one point, through the same routing.
    std::vector<glm::vec2> taps;
    // Taken out first, so a tap queued by a handler during this loop waits for the next frame and
    // does not disturb the iteration.
    taps.swap(taps_);
    for (glm::vec2 t : taps) {
        pointerDown(kSyntheticPointer, t);
        pointerUp(kSyntheticPointer, t);
    }
}

// The order matters: routing and navigation need current rectangles, and the axes are read last so
// that presses from this frame already count.
void UISystem::afterInput() {
    layout();
    routeFromInput();
    navigator_->update(engine_, *this, engine_.input());
    feedDriveAxes();
}

// Mixes the on-screen controls into the input axes without counting them twice. With 0.3 from the
// source and 0.5 from the wheel, steer becomes 0.8; if the axis still reads 0.8 next frame, that
// is our own value and the base stays 0.3. Any other reading is taken as a new base.
void UISystem::feedDriveAxes() {
    const OnScreenDrive d = readOnScreenDrive(driveButtons_);
    Input& in = engine_.input();
    auto feed = [&](const std::string& name, float ui, bool additive) {
        AxisFeed& f = feeds_[name];
        if (!d.buttonsPresent && !f.active) return;  // no controls on screen: leave it alone
        const float cur = in.axis(name);
        // A value that is not ours came from the source this frame.
        if (!f.active || cur != f.written) f.base = cur;
        // Steering adds up and is clamped, as it runs both ways; for pedals and handbrake the
        // stronger of the two wins.
        float out = additive ? std::clamp(f.base + ui, -1.0f, 1.0f) : std::max(f.base, ui);
        if (!d.buttonsPresent) {
            out = f.base;  // the controls went away: hand the axis back
            f.active = false;
        } else {
            f.active = true;
        }
        f.written = out;
        in.setAxis(name, out);
    };
    feed("steer", d.steer, true);
    feed("throttle", d.throttle, false);
    feed("brake", d.brake, false);
    feed("handbrake", d.handbrake ? 1.0f : 0.0f, false);
}

void UISystem::onActiveChanged(GameObject&, bool active) {
    if (active) return;
    // Drop handlers that went away with the object; their onDisable already reset their looks.
    for (auto& [id, p] : pointers_) {
        if (!live(p.pressed.get())) p.pressed.reset();
        if (!live(p.hovered.get())) p.hovered.reset();
    }
}

// Keeps the lists that layout, drawing, the drive axes and the state dump walk, so they need not
// search the scene.
void UISystem::onComponentAdded(Component& c) {
    canvases_.add(c);
    buttons_.add(c);
    driveButtons_.add(c);
    steeringWheels_.add(c);
}

void UISystem::onComponentRemoved(Component& c) {
    canvases_.remove(c);
    buttons_.remove(c);
    driveButtons_.remove(c);
    steeringWheels_.remove(c);
    // Pointers must forget the component too, or a later event would be aimed at one that is gone.
    for (auto& [id, p] : pointers_) {
        if (p.pressed.get() == &c) p.pressed.reset();
        if (p.hovered.get() == &c) p.hovered.reset();
    }
}

// --- drawing -------------------------------------------------------------------------------

std::vector<UIDrawItem> UISystem::drawList() {
    layout();  // pick up what update and the animators changed since input
    // Maps each button's graphic to the button, because the graphic to tint may sit on another
    // object. If two buttons share one, the later in the list wins.
    std::unordered_map<const Graphic*, const Button*> tinted;
    buttons_.forEach([&tinted](Button& b) {
        if (b.isActiveAndEnabled())
            if (const Graphic* g = b.graphic()) tinted[g] = &b;
    });
    std::vector<UIDrawItem> out;
    for (const Entry& e : order_) {
        RectTransform* rt = e.rect.get();
        Canvas* canvas = e.canvas.get();
        if (!rt || !canvas) continue;
        GameObject& o = rt->gameObject();
        float roll = o.transform().localEulerAngles().z;
        // Brings the angle into the half turn either side of zero: 350 becomes -10.
        if (roll > 180.0f) roll -= 360.0f;
        for (Graphic* g : o.getComponents<Graphic>()) {
            if (!g->isActiveAndEnabled()) continue;
            UIDrawItem item;
            item.rect = rt->screenRect();
            item.color = g->color;
            item.graphic = g;
            item.canvasSortOrder = canvas->sortOrder;
            item.rotationDegrees = roll;
            if (auto it = tinted.find(g); it != tinted.end()) {
                const Button* b = it->second;
                item.color *= b->tint();
                item.interactable = b->interactable;
                item.hovered = b->hovered();
                item.pressed = b->pressed();
            }
            if (auto* img = dynamic_cast<Image*>(g)) {
                item.kind = UIDrawItem::Kind::Image;
                item.cornerRadius = img->cornerRadius * e.scale;
                item.texture = img->texture;
            } else if (auto* t = dynamic_cast<Text*>(g)) {
                item.kind = UIDrawItem::Kind::Text;
                item.text = t;
                item.fontPixels = t->fontSize * e.scale;
                item.alignment = t->alignment;
                // A text without its own outline takes the canvas's. The next line fades it with
                // the tinted text: an outline alpha of 0.8 at text alpha 0.5 gives 0.4.
                item.outline = t->outline.a > 0 ? t->outline : canvas->textOutline;
                item.outline.a *= item.color.a;
                item.outlinePixels = t->outlineWidth * e.scale;
                item.lines = layoutText(t->text, item.rect, item.fontPixels, t->alignment, t->wrap,
                                        t->lineSpacing, *measurer_);
            } else {
                continue;  // a bare Graphic only catches pointers
            }
            out.push_back(std::move(item));
        }
    }
    // Appended after everything else, so the focus ring is drawn on top.
    for (UIDrawItem& ring : navigator_->ring()) out.push_back(std::move(ring));
    return out;
}

// Gives the screen size and the buttons as JSON text. The "focus" key is present only while the
// ring is shown.
std::string UISystem::dumpState() const {
    nlohmann::json buttons = nlohmann::json::array();
    for (Button* b : buttons_.collect()) {
        // Indexed by the button state's number, so the order must follow that enum.
        static const char* names[] = {"normal", "highlighted", "pressed", "disabled"};
        buttons.push_back({{"path", b->gameObject().path()},
                           {"interactable", b->interactable},
                           {"state", names[static_cast<int>(b->state())]}});
    }
    nlohmann::json ui = {{"screen", {screen_.x, screen_.y}}, {"buttons", std::move(buttons)}};
    if (const Button* f = navigator_->focused()) ui["focus"] = f->gameObject().path();
    return nlohmann::json{{"ui", std::move(ui)}}.dump();
}

}  // namespace qv
