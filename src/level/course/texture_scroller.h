// TextureScroller — scene type "Rotator".
// Texture scroller: slides the main texture of its own renderer sideways by `scrollSpeed`
// texture widths per second of game time. The offset is taken from the game clock itself, not
// summed per frame, so two scrollers with the same rate always show the same offset.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class MeshRenderer;

class TextureScroller : public Behaviour {
public:
    float scrollSpeed = -0.5f;  // texture widths per second of game time
    Ref<MeshRenderer> rend1;    // the renderer on this object, found when the component starts

    void start() override;
    void update() override;

    static void describe(ClassInfo<TextureScroller>& c);
};

}  // namespace qv
