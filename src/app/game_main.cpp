#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/bench_race.h"
#include "app/bench_render.h"
#include "app/demo.h"
#include "app/level_outcome.h"
#include "app/replay_run.h"
#include "app/runner.h"
#include "app/ui_install.h"
#include "game_data/level_loader.h"
#include "game_data/saved_data.h"
#include "level/replay/race_recorder.h"
#include "platform/audio/register_audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/analytics_client.h"
#include "platform/services/android_bridge.h"
#include "platform/services/app_services.h"
#include "platform/services/display_ads.h"
#include "platform/services/notices.h"
#include "platform/services/sponsor_reel.h"
#include "platform/services/url_opener.h"
#include "platform/services/user_settings.h"
#include "platform/services/video_ad_client.h"
#include "platform/storage/data_folder_lock.h"
#include "platform/storage/sqlite_store.h"
#include "platform/vehicle/autodrive.h"
#include "platform/window/display.h"
#include "platform/window/window_settings.h"
#include "register_all.h"

namespace qv {

namespace {

struct LogSetup {
    std::shared_ptr<LogSink> err;
    std::shared_ptr<FileSink> file;
    // The demo tells its own story on stdout; its log goes to the file only.
    LogSetup(const std::string& dataDir, bool toStderr, bool verbose) {
        if (toStderr)
            err = std::make_shared<StderrSink>(verbose ? LogLevel::Debug : LogLevel::Warning);
        if (err) log::addSink(err);
        file = std::make_shared<FileSink>(dataDir + "/quorvane.log");
        if (file->ok()) log::addSink(file);
    }
    ~LogSetup() {
        if (err) log::removeSink(err);
        if (file) log::removeSink(file);
    }
};

// A run with its own data folder (tests, scripted runs) keeps its settings there too.
std::string userSettingsPath(const Options& opt, const std::string& dataDir) {
    return opt.dataDir.empty() ? defaultUserSettingsPath() : dataDir + "/settings.json";
}

// The settings panel's display choices take effect when the window next opens: the window
// starts from its remembered state, which the chosen resolution, fullscreen and vsync override.
void applyDisplaySettings(const Options& opt, const std::string& dataDir) {
    const std::string path = userSettingsPath(opt, dataDir);
    std::error_code ec;
    if (opt.headless || !std::filesystem::exists(path, ec)) return;
    UserSettingsStore chosen(path);
    if (chosen.keptInMemoryOnly()) return;  // choices we cannot read: the window keeps its own
    const UserSettings& u = chosen.settings();
    WindowSettings w = loadWindowSettings(dataDir);
    w.fullscreen = u.fullscreen;
    w.width = u.width;
    w.height = u.height;
    w.vsync = u.vsync;
    saveWindowSettings(dataDir, w);
}

void provideServices(Engine& engine, const Options& opt, const std::string& dataDir) {
    engine.provide<AnalyticsClient>(
        std::make_shared<JsonLinesAnalyticsClient>(dataDir + "/analytics.jsonl"));
    // Rewarded videos are a local sponsor reel; --video-ad-result fixes its outcome.
    SponsorReelVideoAdClient::Config reel;
    VideoAdResult adResult = VideoAdResult::Finished;
    if (!opt.videoAdResult.empty() && parseVideoAdResult(opt.videoAdResult, adResult))
        reel.scripted = adResult;
    engine.provide<VideoAdClient>(std::make_shared<SponsorReelVideoAdClient>(engine, reel));
    // A headless run never starts a browser; it only records what it would open.
    if (opt.headless)
        engine.provide<UrlOpener>(std::make_shared<RecordingUrlOpener>());
    else
        engine.provide<UrlOpener>(std::make_shared<DesktopUrlOpener>());
    engine.provide<AppServices>(std::make_shared<DesktopAppServices>(
        DesktopAppServices::Config{.offline = opt.offline, .online = opt.online}));
    engine.provide<DisplayAdClient>(std::make_shared<DesktopDisplayAds>());
    auto notices = std::make_shared<Notices>();
    engine.provide<Notices>(notices);
    engine.provide<AndroidBridge>(std::make_shared<DesktopAndroidBridge>(notices));
    auto settings = std::make_shared<UserSettingsStore>(userSettingsPath(opt, dataDir));
    applyUserSettings(engine, settings->settings());
    engine.provide<UserSettingsStore>(settings);
}

// --help and --version print and end the run before anything starts.
int printInfo(const Options& opt) {
    if (opt.help)
        std::fputs(usage().c_str(), stdout);
    else
        std::printf("quorvane %s\n", QV_VERSION);
    return 0;
}

// The engine of this run: its clock, input and renderer from the display, the saved store,
// the engine systems, and the services the options choose.
// A replay runs on its recorded frame steps and an in-memory store, with no recorder of its own.
std::unique_ptr<Engine> makeEngine(const Options& opt, const std::string& dataDir, Display& display,
                                   const Replay* replay) {
    EngineConfig cfg;
    if (replay) {
        cfg.clock = std::make_unique<SteppedClock>(replay->frames, opt.dt,
                                                   display.mode() == DisplayMode::Window);
        cfg.store = std::make_unique<MemoryStore>();
    } else {
        cfg.clock = display.makeClock(opt.dt);
        cfg.store = std::make_unique<SqliteStore>(dataDir + "/save.db");
    }
    cfg.input = display.makeInput();
    cfg.dataDir = dataDir;
    auto engine = std::make_unique<Engine>(std::move(cfg));
    installAudio(*engine, display.mode() != DisplayMode::Window);  // real sound with a window
    // A window draws cars between physics steps (no judder at 75 or 144 Hz); headless runs and
    // offscreen captures keep the stepped poses, so scripted results stay the same.
    installPhysics(*engine).setInterpolation(display.mode() == DisplayMode::Window);
    if (opt.autodrive && !replay) installAutodrive(*engine);
    if (!replay) RaceRecorder::install(*engine);
    installUi(*engine);
    display.attach(*engine);
    runnerHooks().screenshot = [](Engine& e, const std::string& file, std::string& err) {
        return captureScreenshot(e, file, err);
    };
    engine->scenes().setSimulatedLoadTime(opt.loadDelay);
    provideServices(*engine, opt, dataDir);
    return engine;
}

// Loads the scene the run starts in; 0, or the exit status after saying why it cannot start.
int startScene(Engine& engine, const Options& opt) {
    // A level scene started directly plays this level number (the loader's slot). On a fresh
    // store the first car stands in for the garage, which writes 1 before any level is reached.
    if (opt.level) {
        LevelLoader::scene = *opt.level;
        if (!engine.store().hasKey(keys::kCar)) engine.store().setInt(keys::kCar, kFirstCar);
    }
    const auto& build = engine.scenes().buildList();
    if (build.empty()) {
        log::errorf("no scenes found under '{}'; pass --assets DIR", Assets::root());
        return 2;
    }
    const std::string start = !opt.benchRender.empty() ? opt.benchRender
                              : !opt.benchRace.empty() ? opt.benchRace
                              : opt.scene.empty()      ? build[0]
                                                       : opt.scene;
    if (!engine.scenes().loadNow(start)) {
        std::fprintf(stderr, "quorvane: cannot start scene '%s'\n", start.c_str());
        return 2;
    }
    // Buffers, textures, the driver's shader builds and the road's collision shapes now, not in
    // the first frames.
    if (Renderer* r = engine.system<Renderer>()) r->prepare();
    if (PhysicsWorld* p = engine.system<PhysicsWorld>()) p->prepare();
    return 0;
}

// Runs the --script file; 0, or 1 after saying which step failed.
int runScript(Engine& engine, const Options& opt) {
    if (opt.script.empty()) return 0;
    ScriptRunner script(engine);
    std::string err;
    if (script.load(opt.script, err) && script.run(err)) return 0;
    std::fprintf(stderr, "quorvane: %s\n", err.c_str());
    return 1;
}

// Runs frames up to the run's limit: --frames, --seconds, the window's close, or by default 10
// seconds (none after a script), whichever the options ask for.
void runToLimit(Engine& engine, const Options& opt, const Display& display) {
    // The main menu's exit ends the run after the frame it was pressed in, and so does the
    // level's outcome when --until-outcome asks for it.
    auto running = [&engine, &opt] {
        if (appServices(engine).quitRequested()) return false;
        return !opt.untilOutcome || levelOutcome(engine) == LevelOutcome::Undecided;
    };
    if (opt.frames) {
        while (engine.frameCount() < *opt.frames && running()) engine.frame();
    } else if (!opt.seconds && display.mode() == DisplayMode::Window && opt.script.empty()) {
        while (!display.quitRequested() && running()) engine.frame();
    } else {
        // --seconds, or a short demo when nothing else was asked.
        const double until = opt.seconds          ? *opt.seconds
                             : opt.script.empty() ? engine.realtimeSinceStartup() + 10.0
                                                  : 0.0;
        while (engine.realtimeSinceStartup() < until - 1e-9 && running()) engine.frame();
    }
}

void saveStore(Engine& engine) {
    engine.store().commit();
    engine.store().flush();
}

// Writes the --dump file and saves the store; returns the run's exit status.
int endRun(Engine& engine, const Options& opt, int status) {
    if (!opt.dump.empty()) {
        std::string err;
        if (!writeDump(engine, opt.dump, err)) {
            std::fprintf(stderr, "quorvane: %s\n", err.c_str());
            status = status ? status : 1;
        }
    }
    saveStore(engine);
    return status;
}

// A race benchmark drives with the autodriver, and a level scene named sceneN plays level N
// unless --level says otherwise.
void prepareRaceBench(Options& opt) {
    if (opt.benchRace.empty()) return;
    opt.autodrive = true;
    const std::string& s = opt.benchRace;
    if (!opt.level && s.size() > 5 && s.compare(0, 5, "scene") == 0) {
        int n = 0;
        for (std::size_t i = 5; i < s.size() && n <= 20; ++i) {
            if (s[i] < '0' || s[i] > '9') return;
            n = n * 10 + (s[i] - '0');
        }
        if (n >= 1 && n <= 20) opt.level = n;
    }
}

// Logs, once, how long after launch the first picture was shown (--verbose prints it).
class FirstFrameReport : public EngineSystem {
public:
    using Clock = std::chrono::steady_clock;
    explicit FirstFrameReport(Clock::time_point launched) : launched_(launched) {}
    void endFrame() override {
        if (done_) return;
        done_ = true;
        log::infof("first frame presented {:.1f} ms after launch",
                   std::chrono::duration<double, std::milli>(Clock::now() - launched_).count());
    }

private:
    Clock::time_point launched_;
    bool done_ = false;
};

}  // namespace

int runGame(const Options& given, const char* argv0) {
    const auto launched = std::chrono::steady_clock::now();
    Options opt = given;
    if (opt.demo) prepareDemo(opt);
    prepareRaceBench(opt);
    if (opt.help || opt.version) return printInfo(opt);
    const std::string dataDir = resolveDataDir(opt.dataDir);
    // A second copy on the same folder would overwrite the first one's score: it does not start.
    const DataFolderLock folderLock(dataDir);
    if (!folderLock.acquired()) {
        const std::string pid =
            folderLock.holder() ? " (pid " + std::to_string(folderLock.holder()) + ")" : "";
        std::fprintf(stderr,
                     "quorvane: another copy of the game%s is running on the data folder '%s'\n",
                     pid.c_str(), dataDir.c_str());
        return 2;
    }
    // A file-size limit (ulimit -f) makes a write fail instead of killing the game: the saved
    // store then keeps the write and tries again.
    std::signal(SIGXFSZ, SIG_IGN);
    LogSetup logs(dataDir, !opt.demo, opt.verbose);
    Assets::setRoot(resolveAssetsDir(opt.assets, argv0));
    // Which copy of the data a run uses is the first thing to know of an installed game.
    log::infof("game data: {}", Assets::root());
    try {
        registerAllTypes();
    } catch (const RegistrationError& e) {
        // A fault of the build, not of the data: nothing can run with such a registry.
        std::fprintf(stderr, "quorvane: cannot start: %s\n", e.what());
        return 2;
    }

    // A window, an offscreen framebuffer, or headless (see platform/window/display.h).
    applyDisplaySettings(opt, dataDir);
    std::shared_ptr<const Replay> replay;
    if (!opt.replay.empty()) {
        std::string err;
        replay = openReplay(opt.replay, err);
        if (!replay) {
            std::fprintf(stderr, "quorvane: %s\n", err.c_str());
            return 1;
        }
    }
    const glm::ivec2 size = opt.width ? glm::ivec2(opt.width, opt.height) : glm::ivec2(0);
    const bool bench = !opt.benchRace.empty() || !opt.benchRender.empty();
    auto display = Display::open({.headless = opt.headless,
                                  .offscreen = opt.offscreen,
                                  .dataDir = dataDir,
                                  .offscreenSize = opt.width ? size : glm::ivec2(1280, 720),
                                  .windowSize = size,
                                  .uncapped = bench});
    if (replay && display->mode() != DisplayMode::Window) {
        // Without a window a replay plays its level to the end (and a little over, for a run
        // that does not end); in a window it stays on the result until the window closes.
        opt.untilOutcome = true;
        if (!opt.frames && !opt.seconds) opt.frames = long(replay->frames.size()) + 600;
    }
    const std::unique_ptr<Engine> engine = makeEngine(opt, dataDir, *display, replay.get());
    engine->addSystem(std::make_unique<FirstFrameReport>(launched));
    if (replay)
        startReplay(*engine, replay);
    else if (const int status = startScene(*engine, opt))
        return status;

    if (!opt.benchRender.empty()) return runRenderBench(*engine, opt.frames.value_or(600));
    if (!opt.benchRace.empty()) {
        // A script's steps come first (a call step, such as switching the extra views on, runs
        // no frame, so the timing still starts at the first frame after the load).
        if (const int status = runScript(*engine, opt)) return status;
        const int status = runRaceBench(*engine, opt.frames.value_or(600));
        saveStore(*engine);
        return status;
    }
    if (opt.demo) {
        const int result = runDemo(*engine, opt.seconds.value_or(240.0));
        saveStore(*engine);
        return result;
    }
    int status = runScript(*engine, opt);
    if (status == 0) runToLimit(*engine, opt, *display);
    if (status == 0 && replay) status = finishReplay(*engine, *replay, opt.replay);
    return endRun(*engine, opt, status);
}

}  // namespace qv
