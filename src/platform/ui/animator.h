#pragma once
// An animation controller with named boolean parameters. Each track ties one parameter to one
// property of an object (the animator's own object unless it names another): the property eases
// to `whenTrue` or `whenFalse` over `duration` seconds whenever the parameter changes. Two tracks
// on one parameter slide one view out and another in.
//
// Scene data:
//   {"type": "Animator", "fields": {
//     "parameters": {"Arrow": false},
//     "tracks": [{"parameter": "Arrow", "target": "@view1", "property": "anchoredPosition",
//                 "whenFalse": [0, 0], "whenTrue": [-1280, 0], "duration": 0.3}]}}
// Properties: "anchoredPosition", "sizeDelta", "anchorMin", "anchorMax" (RectTransform, x y),
// "color" (the first Graphic, r g b a), "alpha" (the first Graphic, one value),
// "scale" (the transform's local scale, x y z).
// The first frame after start places every property at its parameter's value without easing.
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qv {

struct AnimatorParameters {
    std::map<std::string, bool> values;
};
template <>
struct FieldCodec<AnimatorParameters> {
    static bool decode(const Json& j, AnimatorParameters& v, FieldContext& ctx);
};

struct AnimatorTrack {
    std::string parameter;
    Ref<GameObject> target;  // empty: the animator's own object
    std::string property;
    glm::vec4 whenFalse{0};
    glm::vec4 whenTrue{0};
    float duration = 0.25f;  // seconds; 0 jumps at once
};
template <>
struct FieldCodec<AnimatorTrack> {
    static bool decode(const Json& j, AnimatorTrack& v, FieldContext& ctx);
};

class Animator : public Behaviour {
public:
    AnimatorParameters parameters;
    std::vector<AnimatorTrack> tracks;
    // Menus keep moving while the game is paused (time scale 0), so unscaled by default.
    bool unscaledTime = true;

    // Unknown names are logged and ignored, as they name nothing the controller has.
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const { return parameters.values.count(name) != 0; }
    // True while any track is still easing.
    bool inTransition() const;

    void start() override;
    void update() override;

    static void describe(ClassInfo<Animator>& c);

private:
    struct Running {
        glm::vec4 from{0}, to{0};
        float elapsed = 0, duration = 0;
        bool done = true;
    };
    void retarget(bool snap);
    void apply(const AnimatorTrack& t, const glm::vec4& v);
    glm::vec4 current(const AnimatorTrack& t) const;
    std::vector<Running> running_;
    bool placed_ = false;
};

}  // namespace qv
