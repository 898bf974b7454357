/*
 * Decodes parameters and tracks from JSON and moves the tracked properties over time. start()
 * places the properties, and from then on setBool() stores a change and calls retarget(), which
 * starts an ease from a property's present value to its new goal. update() advances the eases and
 * writes them through apply(), and current() reads the same properties back. tracks and running_
 * are paired by index, so their lengths must match before they are walked together.
 */
#include "platform/ui/animator.h"

#include <algorithm>
#include <array>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace qv {

namespace {
// current() and apply() test for these names by text, so a new property needs a branch in both as
// well as an entry here.
constexpr std::array<const char*, 7> kProperties = {
    "anchoredPosition", "sizeDelta", "anchorMin", "anchorMax", "color", "alpha", "scale"};

bool knownProperty(const std::string& p) {
    return std::find_if(kProperties.begin(), kProperties.end(),
                        [&](const char* k) { return p == k; }) != kProperties.end();
}

// Accepts 1 to 4 numbers, or a colour string; missing parts stay 0 (alpha 1 for colours).
bool decodeValue(const Json& j, glm::vec4& v, FieldContext& ctx) {
    if (j.is_number()) {
        v = glm::vec4(j.get<float>(), 0, 0, 0);
        return true;
    }
    if (j.is_string()) return FieldCodec<glm::vec4>::decode(j, v, ctx);
    if (!j.is_array() || j.empty() || j.size() > 4)
        return decodeFailed(ctx, "one to four numbers", j);
    // Zeroing first gives short arrays the padding that current() uses: [5, 7] becomes (5, 7, 0,
    // 0), so retarget() can compare the two directly.
    v = glm::vec4(0);
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return decodeFailed(ctx, "one to four numbers", j);
        v[static_cast<int>(i)] = j[i].get<float>();
    }
    return true;
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// The track's object: its target, or the animator's own object when it names none; null when
// the named target is gone.
GameObject* targetOf(const AnimatorTrack& t, GameObject& self) {
    // raw() tells a reference that was never set from one whose object is gone. With get() alone
    // both would look empty, and a track with a dead target would move the animator's own object.
    if (t.target.raw()) return t.target.get();
    return &self;
}
}  // namespace

bool FieldCodec<AnimatorParameters>::decode(const Json& j, AnimatorParameters& v,
                                            FieldContext& ctx) {
    if (!j.is_object()) return decodeFailed(ctx, "an object of boolean parameters", j);
    // Filled aside and moved into v only at the end, so a bad entry leaves v as it was.
    AnimatorParameters out;
    for (auto& [name, value] : j.items()) {
        if (!value.is_boolean()) {
            ctx.error = "parameter '" + name + "': expected a boolean";
            return false;
        }
        out.values[name] = value.get<bool>();
    }
    v = std::move(out);
    return true;
}

bool FieldCodec<AnimatorTrack>::decode(const Json& j, AnimatorTrack& v, FieldContext& ctx) {
    if (!j.is_object()) return decodeFailed(ctx, "a track object", j);
    AnimatorTrack t;
    for (auto& [key, value] : j.items()) {
        bool ok = true;
        if (key == "parameter") {
            ok = FieldCodec<std::string>::decode(value, t.parameter, ctx);
        } else if (key == "target") {
            ok = FieldCodec<Ref<GameObject>>::decode(value, t.target, ctx);
        } else if (key == "property") {
            ok = FieldCodec<std::string>::decode(value, t.property, ctx);
            if (ok && !knownProperty(t.property)) {
                ctx.error = "unknown animated property '" + t.property + "'";
                ok = false;
            }
        } else if (key == "whenFalse") {
            ok = decodeValue(value, t.whenFalse, ctx);
        } else if (key == "whenTrue") {
            ok = decodeValue(value, t.whenTrue, ctx);
        } else if (key == "duration") {
            ok = FieldCodec<float>::decode(value, t.duration, ctx);
        } else {
            ctx.error = "unknown track key '" + key + "'";
            ok = false;
        }
        if (!ok) {
            // Names the key in front of the inner message, as in "track property: unknown animated
            // property 'colour'".
            ctx.error = "track " + key + ": " + ctx.error;
            return false;
        }
    }
    if (t.parameter.empty() || t.property.empty()) {
        ctx.error = "a track needs a \"parameter\" and a \"property\"";
        return false;
    }
    v = std::move(t);
    return true;
}

void Animator::setBool(const std::string& name, bool value) {
    auto it = parameters.values.find(name);
    if (it == parameters.values.end()) {
        log::errorf("Animator on '{}': no parameter '{}'", gameObject().name(), name);
        return;
    }
    if (it->second == value) return;
    it->second = value;
    // Before start() the value is only stored, since start() snaps to whatever is set by then.
    if (placed_) retarget(false);
}

bool Animator::getBool(const std::string& name) const {
    // An unknown name reads as false, so a track whose parameter is missing rests at whenFalse.
    auto it = parameters.values.find(name);
    return it != parameters.values.end() && it->second;
}

bool Animator::inTransition() const {
    return std::any_of(running_.begin(), running_.end(), [](const Running& r) { return !r.done; });
}

void Animator::start() {
    for (const AnimatorTrack& t : tracks)
        if (!hasParameter(t.parameter))
            log::errorf("Animator on '{}': track names no parameter '{}'", gameObject().name(),
                        t.parameter);
    retarget(true);
    placed_ = true;
}

// Visits all tracks, not just those of the changed parameter, so a settled property that other
// code has moved is eased back to its goal too. With snap, the goal is applied at once.
void Animator::retarget(bool snap) {
    running_.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const AnimatorTrack& t = tracks[i];
        Running& r = running_[i];
        const glm::vec4 to = getBool(t.parameter) ? t.whenTrue : t.whenFalse;
        if (!r.done && r.to == to) continue;  // already heading there
        if (!snap && r.done && current(t) == to) continue;
        // Starting from the present value avoids a jump on reversal: an alpha caught at 0.352 on
        // its way to 1 returns to 0 from 0.352, over the full duration again.
        r.from = snap ? to : current(t);
        r.to = to;
        r.elapsed = 0;
        r.duration = snap ? 0.0f : t.duration;
        r.done = false;
        if (r.duration <= 0) {
            apply(t, to);
            r.done = true;
        }
    }
}

void Animator::update() {
    // The loop below indexes running_ by track number, so a changed track count has to be matched
    // first.
    if (running_.size() != tracks.size()) retarget(false);  // tracks edited at run time
    const float dt =
        static_cast<float>(unscaledTime ? engine().unscaledDeltaTime() : engine().deltaTime());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Running& r = running_[i];
        // A settled track writes nothing, which leaves the property free for other code until the
        // next retarget().
        if (r.done) continue;
        r.elapsed += dt;
        // Capped at 1 so that a long frame can't overshoot. With a duration of 0.25 and frames of
        // 0.1 s, k runs 0.4, 0.8, 1, which smooth() turns into 0.352, 0.896, 1.
        const float k = r.duration > 0 ? std::min(1.0f, r.elapsed / r.duration) : 1.0f;
        apply(tracks[i], r.from + (r.to - r.from) * smooth(k));
        if (k >= 1.0f) r.done = true;
    }
}

glm::vec4 Animator::current(const AnimatorTrack& t) const {
    GameObject* o = targetOf(t, gameObject());
    if (!o) return t.whenFalse;
    const std::string& p = t.property;
    if (p == "scale") return glm::vec4(o->transform().localScale(), 0);
    if (p == "color" || p == "alpha") {
        Graphic* g = o->getComponent<Graphic>();
        if (!g) return glm::vec4(0);
        return p == "color" ? g->color : glm::vec4(g->color.a, 0, 0, 0);
    }
    RectTransform* rt = o->getComponent<RectTransform>();
    if (!rt) return glm::vec4(0);
    glm::vec2 v = p == "anchoredPosition" ? rt->anchoredPosition
                  : p == "sizeDelta"      ? rt->sizeDelta
                  : p == "anchorMin"      ? rt->anchorMin
                                          : rt->anchorMax;
    return glm::vec4(v, 0, 0);
}

void Animator::apply(const AnimatorTrack& t, const glm::vec4& v) {
    GameObject* o = targetOf(t, gameObject());
    if (!o) return;  // its target was destroyed
    const std::string& p = t.property;
    if (p == "scale") {
        o->transform().setLocalScale(glm::vec3(v));
        return;
    }
    if (p == "color" || p == "alpha") {
        // "alpha" leaves red, green and blue alone, while "color" replaces all four parts. With
        // both running on one graphic, the later track in the list decides the alpha.
        if (Graphic* g = o->getComponent<Graphic>()) {
            if (p == "color")
                g->color = v;
            else
                g->color.a = v.x;
        }
        return;
    }
    RectTransform* rt = o->getComponent<RectTransform>();
    if (!rt) return;
    const glm::vec2 xy(v);
    if (p == "anchoredPosition")
        rt->anchoredPosition = xy;
    else if (p == "sizeDelta")
        rt->sizeDelta = xy;
    else if (p == "anchorMin")
        rt->anchorMin = xy;
    else if (p == "anchorMax")
        rt->anchorMax = xy;
}

void Animator::describe(ClassInfo<Animator>& c) {
    c.field("parameters", &Animator::parameters)
        .field("tracks", &Animator::tracks)
        .field("unscaledTime", &Animator::unscaledTime);
}

}  // namespace qv
