/*
 * Sets up the disk and the engine that fuzz targets run against. The first call to
 * Workspace::get() clears out folders left by dead runs, copies the game's JSON data into a new
 * scratch folder, registers the types and points the asset root at the copy. A target then
 * overwrites one file with its input through write() and loads it by name, on its own or through
 * an engine from makeEngine(). That engine keeps its data in the workspace's data folder, which
 * clearData() empties between inputs.
 */
#include "fuzz_workspace.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "app/ui_install.h"
#include "platform/audio/register_audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/analytics_client.h"
#include "platform/services/android_bridge.h"
#include "platform/services/app_services.h"
#include "platform/services/display_ads.h"
#include "platform/services/url_opener.h"
#include "platform/services/user_settings.h"
#include "platform/services/video_ad_client.h"
#include "register_all.h"

namespace qv::fuzz {

namespace fs = std::filesystem;

namespace {

// Scenes an input may ask to load stand in as one empty object each: a load is exercised
// without every input paying for a whole level. The small real scenes stay real.
const char* const kRealScenes[] = {"splash", "loading", "fixture_core", "fixture_menu"};
const char* const kStubScenes[] = {"mainmenu", "garage", "levelselection", "scene1",
                                   "scene2",   "scene3", "scene4",         "scene5",
                                   "scene6",   "scene7", "scene8",         "fixture_course"};

// Takes only the .json files directly inside `from`, not those in subfolders. copy_file throws
// when the target exists, so `to` must not hold these names yet, which a new scratch folder
// ensures.
void copyJsonFiles(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file() && e.path().extension() == ".json")
            fs::copy_file(e.path(), to / e.path().filename());
}

// A run that crashed (or ran out of time or memory) exits without removing its scratch folder;
// the next run removes those of processes that are gone, so they do not pile up on the disk.
void removeStaleWorkspaces(const fs::path& temp) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("qv_fuzz_", 0) != 0) continue;
        // The number starts after the eight characters of "qv_fuzz_" and ends at the next
        // underscore: "qv_fuzz_1234_abcdef" gives 1234. A name without digits gives 0, which the
        // next test rejects.
        const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
        // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH means it
        // is gone; a live process of another user fails with EPERM, and its folder stays.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

}  // namespace

Workspace& Workspace::get() {
    static Workspace w;
    return w;
}

Workspace::Workspace() {
    removeStaleWorkspaces(fs::temp_directory_path());
    std::string templ =
        (fs::temp_directory_path() / ("qv_fuzz_" + std::to_string(::getpid()) + "_XXXXXX"))
            .string();
    // mkdtemp replaces the XXXXXX inside `templ` itself, so the string holds the real path
    // afterwards. The process id in the name is what removeStaleWorkspaces reads in a later run.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a scratch folder");
    root_ = templ;
    assets_ = root_ / "assets";
    data_ = root_ / "data";
    const fs::path source = QV_SOURCE_ASSETS;
    for (const char* folder : {"textures", "materials", "skies", "sounds", "texturesets", "themes",
                               "prefabs", "courses", "cars"})
        copyJsonFiles(source / folder, assets_ / folder);
    fs::create_directories(assets_ / "scenes");
    // "fuzz" is listed although no such scene exists yet: a target writes scenes/fuzz.json for
    // each input and loads it by this name.
    std::vector<std::string> build{"fuzz"};
    for (const char* s : kRealScenes) {
        fs::copy_file(source / "scenes" / (std::string(s) + ".json"),
                      assets_ / "scenes" / (std::string(s) + ".json"));
        build.push_back(s);
    }
    for (const char* s : kStubScenes) {
        write(std::string("scenes/") + s + ".json",
              nlohmann::json{{"objects", {{{"id", "root"}, {"name", s}}}}}.dump());
        build.push_back(s);
    }
    // Written last of the scene files, once both loops have added their names to the list.
    write("scenes/build.json", nlohmann::json{{"scenes", build}}.dump());
    fs::create_directories(data_);
    registerAllTypes();
    Assets::setRoot(assets_.string());
    // Quiet while fuzzing; QV_FUZZ_LOG=1 shows what the game says about one input replayed.
    if (const char* v = std::getenv("QV_FUZZ_LOG"); v && *v == '1')
        log::addSink(std::make_shared<StderrSink>(LogLevel::Info));
}

Workspace::~Workspace() {
    // With an error code, a failed removal is ignored instead of throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Replaces the whole file, so nothing of a longer earlier input remains behind a shorter one. The
// folder must exist already, as opening a stream does not create it.
void Workspace::write(const std::string& relative, std::string_view text) const {
    std::ofstream out(assets_ / relative, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

void Workspace::clearData() const {
    std::error_code ec;
    // Removes what is inside data_ but keeps the folder, so the next engine can use the same path.
    for (const auto& e : fs::directory_iterator(data_, ec)) fs::remove_all(e.path(), ec);
}

std::unique_ptr<Engine> makeEngine() {
    // Fetching the workspace first makes sure that types are registered and the asset root is set
    // before an engine exists.
    Workspace& ws = Workspace::get();
    EngineConfig cfg;
    cfg.input = std::make_unique<ScriptedInput>();
    cfg.dataDir = ws.data().string();
    auto engine = std::make_unique<Engine>(std::move(cfg));
    installAudio(*engine, true);
    installPhysics(*engine);
    installUi(*engine);
    addNullRenderer(*engine);
    // Each recording twin is provided under its interface type, the one game code asks for.
    engine->provide<AppServices>(std::make_shared<RecordingAppServices>());
    engine->provide<VideoAdClient>(std::make_shared<RecordingVideoAdClient>());
    engine->provide<AnalyticsClient>(std::make_shared<RecordingAnalyticsClient>());
    engine->provide<DisplayAdClient>(std::make_shared<RecordingDisplayAds>());
    engine->provide<UrlOpener>(std::make_shared<RecordingUrlOpener>());
    engine->provide<AndroidBridge>(std::make_shared<RecordingAndroidBridge>());
    engine->provide<UserSettingsStore>(std::make_shared<UserSettingsStore>());
    return engine;
}

}  // namespace qv::fuzz
