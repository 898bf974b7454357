#pragma once
// Things a UI element shows. They hold data only; the renderer draws them from
// UISystem::drawList().
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qv {

// Base of Image and Text: a colour and whether pointers hit it.
class Graphic : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // hit by pointers (and so blocks what lies under it)

    static void describe(ClassInfo<Graphic>& c);
};

class Image : public Graphic {
public:
    float cornerRadius = 0.0f;  // canvas units
    std::string texture;        // a named texture ("" for a plain colour)

    static void describe(ClassInfo<Image>& c);
};

// Where text sits inside its rectangle. Scene data writes "upperLeft", "middleCenter", ...
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct FieldCodec<TextAnchor> {
    static bool decode(const Json& j, TextAnchor& v, FieldContext& ctx);
};
const char* textAnchorName(TextAnchor a);

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let clicks through to their button

    std::string text;
    float fontSize = 28.0f;  // canvas units (pixel height of the font at scale 1)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;          // break lines at the rectangle's width
    float lineSpacing = 1.0f;  // times the font's line height
    // A rim around every glyph, so text over the 3D world reads on snow and asphalt alike;
    // transparent for none.
    Color outline{0, 0, 0, 0};
    float outlineWidth = 2.0f;  // canvas units

    void setText(std::string s) { text = std::move(s); }
    const std::string* displayedText() const override { return &text; }

    static void describe(ClassInfo<Text>& c);
};

}  // namespace qv
