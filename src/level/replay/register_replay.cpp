/*
 * Registers the ghost car's component type, RaceGhost, with the given registry.
 */
#include "level/replay/register_replay.h"

#include "level/replay/race_ghost.h"
#include "platform/core/reflection.h"

namespace qv {

void registerReplayTypes(Registry& r) {
    registerType<RaceGhost>(r, "RaceGhost");
}

}  // namespace qv
