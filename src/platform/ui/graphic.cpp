/*
 * Connects the UI graphics to scene data. One table of names turns a text alignment into its
 * string and back, and the describe functions list the fields that reflection knows by name, with
 * Image and Text building on those of Graphic.
 */
#include "platform/ui/graphic.h"

#include <array>

namespace qv {

namespace {
// Indexed by the enum's value, so the order must match TextAnchor: "middleRight" is entry 5, as
// MiddleRight is 5.
constexpr std::array<const char*, 9> kAnchorNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                     "middleLeft", "middleCenter", "middleRight",
                                                     "lowerLeft",  "lowerCenter",  "lowerRight"};
}

const char* textAnchorName(TextAnchor a) {
    return kAnchorNames[static_cast<int>(a)];
}

// Names must match exactly, case included. For another string or a non-string, v keeps its old
// value and the failure is reported through ctx.
bool FieldCodec<TextAnchor>::decode(const Json& j, TextAnchor& v, FieldContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (std::size_t i = 0; i < kAnchorNames.size(); ++i)
            if (s == kAnchorNames[i]) {
                v = static_cast<TextAnchor>(i);
                return true;
            }
    }
    return decodeFailed(ctx, "an alignment such as \"middleCenter\" or \"upperLeft\"", j);
}

void Graphic::describe(ClassInfo<Graphic>& c) {
    c.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

void Image::describe(ClassInfo<Image>& c) {
    c.inherits<Graphic>()
        .field("cornerRadius", &Image::cornerRadius)
        .field("texture", &Image::texture);
}

void Text::describe(ClassInfo<Text>& c) {
    c.inherits<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("lineSpacing", &Text::lineSpacing)
        .field("outline", &Text::outline)
        .field("outlineWidth", &Text::outlineWidth);
}

}  // namespace qv
