#pragma once
// The level controller: one run of one level, from the scene's start until the player leaves it.
// It dresses the scene for the level number, holds every car through the countdown, watches its
// trigger volume at the finish for the driven car (complete) and opponents (failed), and serves
// the panel buttons. The outcome of a run (bonus, reports) happens once per run even when
// several colliders or cars enter the volume in one physics step.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;
class Terrain;
class Text;
class RaceResults;
struct SkyMaterial;

class GameManager : public Behaviour {
public:
    using TextureSet = std::vector<std::string>;  // terrain texture names, first layer first

    // --- filled by the scene -----------------------------------------------------------------
    Ref<GameObject> completepanel, failpanel, pausepanel;
    Ref<Text> scoretextcomp;
    Ref<GameObject> timerstop;
    bool isheliview = false;
    Ref<GameObject> helicamera;
    Ref<GameObject> car1, car2, car3, car4, car5, car6;
    std::vector<Ref<GameObject>> stopplayer;  // the six drivable cars
    std::vector<Ref<GameObject>> Aicars;      // the four opponents
    Ref<GameObject> three3, two2, one1, go;
    Ref<Terrain> tr;
    TextureSet GrassTextureForTerrain, CityTextureForTerrain, mountaintextureforTerrain,
        DessertTextureForTerrain, SnowTextureForTerrain;
    Asset<SkyMaterial> meadowsskybox, groundskybox1, mountainskybox, desertskybox, snowskybox1,
        desertskybox1, snowskybox2, treeskybox, rainyskybox;
    Ref<GameObject> particlesysComplete;
    Ref<RaceResults> results;  // the results on the complete and fail panels (optional)

    // --- kept by the controller ---------------------------------------------------------------
    Ref<GameObject> player;
    Ref<GameObject> MainCam;
    bool ispause = false;

    // 1 while the level is paused, failed or complete; 0 from the start and after a resume.
    static int stopscore;

    // Seconds of scaled time from the first frame until `timerstop` turns active.
    static constexpr double kTimerStopDelay = 5.0;
    static constexpr double kCompleteDelay = 3.0;  // scaled seconds from finish to panel
    static constexpr int kFinishBonus = 5000;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;

    // Race time: physics steps from the release of the cars, so a replay gives it to the step.
    std::int32_t raceTimeMs() const;
    // The finish's race time (0 before the finish).
    std::int32_t finishTimeMs() const { return finishTimeMs_; }

    // Timed invocation 3 s after the finish.
    void missioncomplete();
    // Panel buttons.
    void pause();
    void helicoptercamer();
    void next();
    void restart();
    void mainmenu();
    void RateUs();

    // The texture set and sky material fields the catalogue names; null for an unknown name.
    const TextureSet* textureSetNamed(std::string_view name) const;
    const Asset<SkyMaterial>* skyNamed(std::string_view name) const;

    static void describe(ClassInfo<GameManager>& c);

private:
    Routine starttime();
    void setBodiesKinematic(const std::vector<Ref<GameObject>>& objects, bool on);
    void applyLevelTheme(int level);
    void reachedFinish();
    void opponentFinished(Collider& other);
    void showResults();
    void showGhost();
    void saveBestRun(std::int32_t timeMs, std::int32_t stunt);
    std::string failReason(Collider& other);

    bool firstFrameSeen_ = false;
    double firstFrameTime_ = 0;
    bool finishReached_ = false;     // the driven car's entry has been handled this run
    bool failed_ = false;            // an opponent's entry has been handled this run
    bool completeReported_ = false;  // missioncomplete has run this run
    bool released_ = false;          // the countdown has let the cars go
    long raceSteps_ = 0;             // physics steps since the release
    long finishStep_ = 0;
    std::int32_t finishTimeMs_ = 0;
    std::int32_t finishStunt_ = 0;
};

}  // namespace qv
