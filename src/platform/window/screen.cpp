/*
 * Holds the keep-awake setting and passes it to SDL's screen saver control once SDL video is
 * running; before that, it is only remembered.
 */
#include "platform/window/screen.h"

#include <SDL.h>

#include "platform/core/statics.h"

namespace qv {

bool Screen::neverSleep_ = true;

void Screen::setNeverSleep(bool on) {
    neverSleep_ = on;
    apply();
}

void Screen::apply() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;  // headless: nothing to keep awake
    if (neverSleep_)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void Screen::registerSlots() {
    StaticSlots::add(neverSleep_, true);
}

}  // namespace qv
