// The player's settings files: 'w' first for the window's window.json, anything else for
// settings.json. Whatever a file holds, the settings read from it must be in range and must
// read back the same after the game writes them out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_workspace.h"
#include "platform/audio/audio.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"
#include "platform/services/user_settings.h"
#include "platform/window/window_settings.h"

namespace {

// Aborts so that the fuzzer counts the input as a crash; the message on stderr tells which check
// failed.
void fail(const char* what) {
    std::fprintf(stderr, "settings fault: %s\n", what);
    std::abort();
}

// The volume is compared exactly, so a save that rounded 0.123456 to 0.12 would count as a
// difference. NaN, which never equals itself, cannot reach this point, because inRange turns it
// down first.
bool same(const qv::UserSettings& a, const qv::UserSettings& b) {
    return a.masterVolume == b.masterVolume && a.fullscreen == b.fullscreen && a.width == b.width &&
           a.height == b.height && a.vsync == b.vsync && a.quality == b.quality &&
           a.steering == b.steering;
}

// Both ends of each range are allowed: 320 by 240 passes, 319 by 240 does not. A NaN volume fails,
// since each comparison with it is false.
bool inRange(const qv::UserSettings& s) {
    auto listed = [](const std::vector<std::string>& l, const std::string& v) {
        return std::find(l.begin(), l.end(), v) != l.end();
    };
    return s.masterVolume >= 0 && s.masterVolume <= 1 && s.width >= 320 && s.width <= 16384 &&
           s.height >= 240 && s.height <= 16384 &&
           listed(qv::UserSettings::qualities(), s.quality) &&
           listed(qv::UserSettings::steeringModes(), s.steering);
}

void userSettings(std::string_view text) {
    const std::string path = (qv::fuzz::Workspace::get().data() / "settings.json").string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the store opens it.
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    qv::UserSettingsStore store(path);
    if (!inRange(store.settings())) fail("settings out of range after loading");
    qv::Engine engine;
    qv::installAudio(engine, true);
    qv::applyUserSettings(engine, store.settings());
    // A save that reports failure is no fault; only a successful one has to read back the same.
    if (!store.save()) return;
    // A second store on the same path reads what reached the disk, not what the first one holds in
    // memory.
    qv::UserSettingsStore again(path);
    if (!same(store.settings(), again.settings())) fail("saved settings read back differently");
}

void windowSettings(std::string_view text) {
    const std::string dir = qv::fuzz::Workspace::get().data().string();
    std::ofstream(dir + "/window.json", std::ios::binary)
        .write(text.data(), std::streamsize(text.size()));
    const qv::WindowSettings s = qv::loadWindowSettings(dir);
    // The lowest height allowed here is 200, not the 240 that inRange asks of the player's
    // settings.
    if (s.width < 320 || s.width > 16384 || s.height < 200 || s.height > 16384)
        fail("window size out of range after loading");
    if (!qv::saveWindowSettings(dir, s)) return;
    const qv::WindowSettings t = qv::loadWindowSettings(dir);
    if (t.width != s.width || t.height != s.height || t.fullscreen != s.fullscreen ||
        t.vsync != s.vsync)
        fail("saved window settings read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] == 'w')
        windowSettings(qv::fuzz::body(data, size));
    else
        userSettings(qv::fuzz::body(data, size));
    // Both branches write into the shared workspace, so it is cleared before the next input; the
    // empty input above returns before writing anything.
    qv::fuzz::Workspace::get().clearData();
    return 0;
}
