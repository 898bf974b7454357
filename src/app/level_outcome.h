#pragma once
// What a run of a level came to, read from outside the level the way a player sees it: the
// complete panel or the fail panel showing. The demo's story and --until-outcome both end there.
namespace qv {

class Engine;

enum class LevelOutcome { Undecided, Complete, Failed };

LevelOutcome levelOutcome(Engine& engine);

}  // namespace qv
