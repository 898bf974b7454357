#pragma once
// Screen sleep. The game keeps the display awake while it runs (the default); a caller may allow
// sleep again. With a window the setting goes to SDL's screen saver control at once; headless it
// is only recorded, so game code can set and read it the same way everywhere.
namespace qv {

class Screen {
public:
    static void setNeverSleep(bool on);
    static bool neverSleep() { return neverSleep_; }
    // Called by the window when it opens, so an earlier setting takes effect.
    static void apply();
    static void registerSlots();

private:
    static bool neverSleep_;
};

}  // namespace qv
