#include "app/options.h"

#include <charconv>
#include <cstdlib>

namespace qv {

std::string usage() {
    return "usage: quorvane [options]\n"
           "  --headless           run without a window, audio or GPU at a fixed step\n"
           "  --offscreen          render into an offscreen framebuffer (screenshots, benchmarks)\n"
           "  --scene NAME         start scene (default: the first scene of the build)\n"
           "  --level N            level number 1..20 for a level scene started directly\n"
           "  --seconds S          stop after S seconds of frame time\n"
           "  --frames N           stop after N frames\n"
           "  --dt SECONDS         fixed frame step of a headless run (default 1/60)\n"
           "  --data-dir DIR       where saves, logs and screenshots go\n"
           "  --assets DIR         the game's data folder\n"
           "  --script FILE        run a JSON Lines script of steps (see README)\n"
           "  --dump FILE          write a state dump when the run ends\n"
           "  --demo               headless demo: plays a level and prints what happened\n"
           "  --autodrive          let the AI drive the player's car\n"
           "  --offline            act as if no network were reachable\n"
           "  --online             act as if a network were reachable (scripted runs)\n"
           "  --video-ad-result R  finished | skipped | failed, for scripted runs\n"
           "  --load-delay S       make every background scene load take S seconds longer\n"
           "  --bench-render SCENE render benchmark of a scene (with --frames, --offscreen)\n"
           "  --verbose            print the whole log on stderr, not only warnings and errors\n"
           "  --help               this text\n"
           "  --version            the game's version\n";
}

namespace {
bool toDouble(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && !s.empty();
}
bool toLong(const std::string& s, long& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--offscreen")
            o.offscreen = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--autodrive")
            o.autodrive = true;
        else if (a == "--offline")
            o.offline = true;
        else if (a == "--online")
            o.online = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--demo")
            o.demo = o.headless = true;
        else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--assets") {
            if (!value(o.assets)) return false;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--dump") {
            if (!value(o.dump)) return false;
        } else if (a == "--bench-render") {
            if (!value(o.benchRender)) return false;
        } else if (a == "--video-ad-result") {
            if (!value(o.videoAdResult)) return false;
            if (o.videoAdResult != "finished" && o.videoAdResult != "skipped" &&
                o.videoAdResult != "failed") {
                error = "--video-ad-result takes finished, skipped or failed";
                return false;
            }
        } else if (a == "--level") {
            long n = 0;
            if (!value(v)) return false;
            if (!toLong(v, n) || n < 1 || n > 20) {
                error = "--level takes a level number from 1 to 20";
                return false;
            }
            o.level = static_cast<int>(n);
        } else if (a == "--seconds") {
            double d = 0;
            if (!value(v)) return false;
            if (!toDouble(v, d) || d < 0) {
                error = "--seconds takes a number of seconds";
                return false;
            }
            o.seconds = d;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return false;
            if (!toLong(v, n) || n < 0) {
                error = "--frames takes a whole number";
                return false;
            }
            o.frames = n;
        } else if (a == "--dt") {
            double d = 0;
            if (!value(v)) return false;
            if (!toDouble(v, d) || d <= 0 || d > 1) {
                error = "--dt takes a step in seconds between 0 and 1";
                return false;
            }
            o.dt = d;
        } else if (a == "--load-delay") {
            double d = 0;
            if (!value(v)) return false;
            if (!toDouble(v, d) || d < 0) {
                error = "--load-delay takes a number of seconds";
                return false;
            }
            o.loadDelay = d;
        } else {
            error = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    return true;
}

}  // namespace qv
