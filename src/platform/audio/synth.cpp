/*
 * Turns a sound's JSON parameters into mono float samples. loadSoundAsset() checks the name,
 * parses the file and hands the result to synthesiseClip(), which looks up a generator by "type"
 * and gives it a Context with the parameters, the sample rate and a place for an error message.
 * The generator returns false at the first bad parameter, otherwise it fills the vector at
 * whatever level its waves add up to. normalise() then scales the clip so that its loudest sample
 * equals "volume".
 */
#include "platform/audio/synth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"

namespace qv {

namespace {

using Json = nlohmann::json;
constexpr double kTau = 6.283185307179586;

// `p` and `error` are references, so a Context must not outlive the synthesiseClip() call that
// made it. The checking methods set `error` and return false, which lets generators chain them
// with || and report only the first failure.
struct Context {
    const Json& p;
    int rate;
    std::string& error;

    // Every number a generator reads comes through here: a value that is not finite or lies
    // outside lo .. hi is refused by name, so no sample count, seed or gain is ever made from
    // NaN, infinity or a negative time.
    bool number(const char* key, double fallback, double lo, double hi, double& out) const {
        out = raw(key, fallback);
        if (std::isfinite(out) && out >= lo && out <= hi) return true;
        error = fmt::format("'{}' is {}; it must be between {} and {}", key, out, lo, hi);
        return false;
    }
    // Unchecked: only for values that a check below looks at (frequencies).
    double raw(const char* key, double fallback) const {
        // A value of the wrong JSON type throws here; synthesiseClip() catches it and makes an
        // error text of it.
        return p.contains(key) ? p.at(key).get<double>() : fallback;
    }
    // A duration, checked so one bad file cannot ask for minutes of samples.
    bool duration(const char* key, double fallback, double& out) const {
        out = raw(key, fallback);
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(out > 0 && out <= 30)) {
            error = std::string("'") + key + "' must be between 0 and 30 seconds";
            return false;
        }
        return true;
    }
    // Attack and release times: 0 (none) up to the longest clip.
    bool fade(const char* key, double fallback, double& out) const {
        return number(key, fallback, 0, 30, out);
    }
    bool cutoff(const char* key, double fallback, double& out) const {
        return number(key, fallback, 0, 100000, out);
    }
    // A share such as a mix or a gain: any finite number, brought into 0 .. 1.
    bool fraction(const char* key, double fallback, double& out) const {
        out = raw(key, fallback);
        if (!std::isfinite(out)) {
            error = fmt::format("'{}' is {}; it must be a number from 0 to 1", key, out);
            return false;
        }
        out = std::clamp(out, 0.0, 1.0);
        return true;
    }
    bool seed(std::uint32_t fallback, std::uint32_t& out) const {
        double v = 0;
        // The upper limit is the largest 32-bit value, so the conversion below cannot overflow; a
        // fraction is cut off, 7.9 giving seed 7.
        if (!number("seed", fallback, 0, 4294967295.0, v)) return false;
        out = std::uint32_t(v);
        return true;
    }
    bool frequency(double f) const {
        // Half the sample rate is the limit of what samples can carry; above it a tone folds back
        // to a lower one. At 44100 Hz the pitch must stay below 22050 Hz.
        if (!(f > 0 && f < rate / 2.0)) {
            error = "frequency " + std::to_string(f) + " Hz is outside 0 .. " +
                    std::to_string(rate / 2) + " Hz";
            return false;
        }
        return true;
    }
    // Rounds to the nearest sample, since a product just below a whole number would otherwise lose
    // one: 0.04 s at 44100 Hz is 1764 samples.
    std::size_t count(double seconds) const { return std::size_t(std::lround(seconds * rate)); }
};

enum class Wave { Sine, Square, Triangle, Saw };

bool parseWave(const Context& c, Wave fallback, Wave& out) {
    if (!c.p.contains("wave")) {
        out = fallback;
        return true;
    }
    static const std::map<std::string, Wave> names = {{"sine", Wave::Sine},
                                                      {"square", Wave::Square},
                                                      {"triangle", Wave::Triangle},
                                                      {"saw", Wave::Saw}};
    auto it = names.find(c.p.at("wave").get<std::string>());
    if (it == names.end()) {
        c.error = "unknown wave '" + c.p.at("wave").get<std::string>() + "'";
        return false;
    }
    out = it->second;
    return true;
}

// One sample of a waveform; `phase` in cycles.
float oscillator(Wave w, double phase) {
    // Only the position within the cycle counts, so callers can let the phase grow. Phase 2.25
    // gives f = 0.25: sine 1, square 1, triangle 0, saw -0.5.
    const double f = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine:
            return float(std::sin(kTau * f));
        case Wave::Square:
            return f < 0.5 ? 1.0f : -1.0f;
        case Wave::Triangle:
            return float(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
        case Wave::Saw:
            return float(2 * f - 1);
    }
    return 0;
}

// Deterministic white noise in -1..1.
struct Noise {
    std::uint32_t state;
    // An xorshift state of 0 would stay 0 for ever, so seed 0 is replaced by a fixed non-zero
    // value.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

// One-pole low-pass; the coefficient for a cutoff at `hz`.
float lowpassCoefficient(double hz, int rate) {
    // A filter step moves this share of the way to its input: 2500 Hz at 44100 Hz gives about
    // 0.30. The floor of 1 Hz keeps a cutoff of 0 from giving 0, which would freeze the filter.
    return float(1.0 - std::exp(-kTau * std::max(1.0, hz) / rate));
}

// Linear attack and release inside the clip so it starts and ends without a click.
void applyEnvelope(std::vector<float>& s, int rate, double attack, double release) {
    // An attack of 0.005 s at 44100 Hz is 220 samples, so sample 110 gets gain 0.5.
    const std::size_t a = std::size_t(attack * rate), r = std::size_t(release * rate);
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        float g = 1;
        if (a > 0 && i < a) g = float(i) / a;
        // The sum i + r avoids n - r, which would wrap round when the release is longer than the
        // clip. Taking the smaller gain lets attack and release overlap.
        if (r > 0 && i + r >= n) g = std::min(g, float(n - i) / r);
        s[i] *= g;
    }
}

// Sets the loudest sample to `peak`, so generators can sum waves without minding the level: a
// loudest value of 2.0 with peak 0.8 scales them all by 0.4. A silent clip is left alone, as there
// is nothing to divide by.
void normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    for (float& v : s) v *= peak / m;
}

// Folds the last `fade` samples over the first ones, so the clip wraps without a seam.
void makeSeamless(std::vector<float>& s, std::size_t fade) {
    // In a clip shorter than two fades the head and the folded tail would overlap, so it is left
    // as it is.
    if (fade == 0 || s.size() < 2 * fade) return;
    const std::size_t n = s.size() - fade;
    for (std::size_t i = 0; i < fade; ++i) {
        const float t = float(i) / fade;
        // At i = 0 the result is exactly s[n], the sample that followed the new last one, s[n -
        // 1], so the wrap continues the wave; the head then takes over.
        s[i] = s[i] * t + s[n + i] * (1 - t);
    }
    s.resize(n);
}

using Generator = std::function<bool(const Context&, std::vector<float>&)>;

bool genBeep(const Context& c, std::vector<float>& out) {
    double d, attack, release;
    Wave w;
    const double f = c.raw("freq", 880);
    if (!c.duration("duration", 0.15, d) || !c.frequency(f) || !parseWave(c, Wave::Sine, w) ||
        !c.fade("attack", 0.005, attack) || !c.fade("release", 0.03, release))
        return false;
    out.resize(c.count(d));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = oscillator(w, f * i / c.rate);
    applyEnvelope(out, c.rate, attack, release);
    return true;
}

bool genHorn(const Context& c, std::vector<float>& out) {
    double d, vib, depth, lowpass, attack, release;
    Wave w;
    if (!c.duration("duration", 0.8, d) || !parseWave(c, Wave::Saw, w) ||
        !c.number("vibrato", 5.0, 0, 1000, vib) || !c.fraction("vibratoDepth", 0.004, depth) ||
        !c.cutoff("lowpass", 2500, lowpass) || !c.fade("attack", 0.02, attack) ||
        !c.fade("release", 0.15, release))
        return false;
    std::vector<double> freqs = {440.0, 554.37, 659.25};
    if (c.p.contains("freqs")) freqs = c.p.at("freqs").get<std::vector<double>>();
    if (freqs.empty() || freqs.size() > 16) {
        c.error = "'freqs' must hold 1 to 16 frequencies";
        return false;
    }
    for (double f : freqs)
        if (!c.frequency(f)) return false;
    out.assign(c.count(d), 0.0f);
    std::vector<double> phase(freqs.size(), 0.0);
    const float k = lowpassCoefficient(lowpass, c.rate);
    float lp = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // All notes of the chord share this bend: a depth of 0.004 moves 440 Hz between 438.24 and
        // 441.76 Hz.
        const double bend = 1 + depth * std::sin(kTau * vib * i / c.rate);
        float v = 0;
        for (std::size_t j = 0; j < freqs.size(); ++j) {
            // Each note adds up its own phase because the pitch changes from sample to sample;
            // pitch times time would make the wave jump.
            phase[j] += freqs[j] * bend / c.rate;
            v += oscillator(w, phase[j]);
        }
        lp += k * (v - lp);  // takes the buzz off the raw waves
        out[i] = lp;
    }
    applyEnvelope(out, c.rate, attack, release);
    return true;
}

bool genSweep(const Context& c, std::vector<float>& out) {
    double d, noiseShare, attack, release;
    std::uint32_t seed;
    Wave w;
    const double from = c.raw("from", 200), to = c.raw("to", 800);
    if (!c.duration("duration", 1.0, d) || !c.frequency(from) || !c.frequency(to) ||
        !parseWave(c, Wave::Sine, w) || !c.fraction("noise", 0.0, noiseShare) || !c.seed(7, seed) ||
        !c.fade("attack", 0.05, attack) || !c.fade("release", 0.2, release))
        return false;
    const float breath = float(noiseShare);
    Noise noise(seed);
    const float k = lowpassCoefficient(1200, c.rate);
    float lp = 0;
    out.resize(c.count(d));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / out.size();
        phase += from * std::pow(to / from, t) / c.rate;  // exponential: even in musical steps
        lp += k * (noise.next() - lp);
        out[i] = oscillator(w, phase) * (1 - breath) + 3 * lp * breath;
    }
    applyEnvelope(out, c.rate, attack, release);
    return true;
}

// Builds the tune note by note, each in its own buffer with its own envelope. Lengths are checked
// along the way, before each buffer is allocated.
bool genNotes(const Context& c, std::vector<float>& out) {
    Wave w;
    double gap, release;
    if (!parseWave(c, Wave::Triangle, w) || !c.fade("gap", 0.02, gap) ||
        !c.fade("noteRelease", 0.04, release))
        return false;
    if (!c.p.contains("notes") || !c.p.at("notes").is_array() || c.p.at("notes").empty()) {
        c.error = "'notes' must be a list of [freq, duration]";
        return false;
    }
    double total = 0;
    for (const auto& n : c.p.at("notes")) {
        const double f = n.at(0).get<double>(), d = n.at(1).get<double>();
        // Pitch 0 marks a rest and skips the frequency check. frequency() sets its own message, so
        // the text below is used only when the duration is at fault.
        if (!(d > 0) || (f != 0 && !c.frequency(f))) {
            if (c.error.empty()) c.error = "a note needs a duration above 0";
            return false;
        }
        total += d;
        if (total > 30) {
            c.error = "the notes last longer than 30 seconds";
            return false;
        }
        std::vector<float> note(c.count(d), 0.0f);
        const std::size_t sounding = c.count(std::max(0.0, d - gap));
        if (f > 0) {
            for (std::size_t i = 0; i < sounding && i < note.size(); ++i)
                note[i] = oscillator(w, f * i / c.rate);
            // The buffer is cut to its sounding part so that the release ends where the gap
            // begins, then grown back with zeros. With gap 0.02, a 0.5 s note at 44100 Hz sounds
            // for 21168 of its 22050 samples.
            note.resize(std::min(sounding, note.size()));
            applyEnvelope(note, c.rate, 0.005, release);
            note.resize(c.count(d), 0.0f);
        }
        out.insert(out.end(), note.begin(), note.end());
    }
    return true;
}

bool genNoise(const Context& c, std::vector<float>& out) {
    double d, lp0, lp1, highpass, wobble, attack, release;
    std::uint32_t seed;
    // "sweepTo" falls back to the "lowpass" value, so lp0 must be read first.
    if (!c.duration("duration", 1.0, d) || !c.cutoff("lowpass", 4000, lp0) ||
        !c.cutoff("sweepTo", lp0, lp1) || !c.cutoff("highpass", 100, highpass) ||
        !c.number("wobble", 0.0, 0, 1000, wobble) || !c.seed(1, seed) ||
        !c.fade("attack", 0.05, attack) || !c.fade("release", 0.2, release))
        return false;
    const float hp = lowpassCoefficient(highpass, c.rate);
    const bool loop = c.p.value("loop", false);
    // The extra samples are the tail that makeSeamless() folds in; for a clip of at least 0.05 s
    // this brings it back to the requested length.
    const std::size_t fade = loop ? c.count(0.05) : 0;
    Noise noise(seed);
    out.resize(c.count(d) + fade);
    float low = 0, low2 = 0, bass = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / out.size();
        // Sweeps up and back down (a whoosh) when sweepTo differs from lowpass.
        const double shape = lp1 == lp0 ? 0 : std::sin(kTau * 0.5 * t);
        const float k = lowpassCoefficient(lp0 + (lp1 - lp0) * shape, c.rate);
        low += k * (noise.next() - low);
        low2 += k * (low - low2);  // two poles: a softer, less hissy slope
        // `bass` follows what lies below the high-pass cutoff, and subtracting it leaves the band
        // above.
        bass += hp * (low2 - bass);
        float v = low2 - bass;
        if (wobble > 0) v *= float(0.65 + 0.35 * std::sin(kTau * wobble * i / c.rate));
        out[i] = v;
    }
    // A looping clip gets no attack or release, which would be heard as a dip at each wrap.
    if (loop)
        makeSeamless(out, fade);
    else
        applyEnvelope(out, c.rate, attack, release);
    return true;
}

bool genThump(const Context& c, std::vector<float>& out) {
    double d, clickShare;
    std::uint32_t seed;
    const double from = c.raw("from", 120), to = c.raw("to", 40);
    if (!c.duration("duration", 0.35, d) || !c.frequency(from) || !c.frequency(to) ||
        !c.fraction("click", 0.3, clickShare) || !c.seed(3, seed))
        return false;
    const float click = float(clickShare);
    Noise noise(seed);
    out.resize(c.count(d));
    double phase = 0;
    // The level falls to e^-5, about 0.7 percent, by the end of the clip. The pitch falls faster:
    // with the defaults it has dropped from 120 to about 69 Hz after 0.042 s.
    const double tau = d / 5;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / c.rate;
        phase += (to + (from - to) * std::exp(-t / (tau * 0.6))) / c.rate;
        const float hit = t < 0.012 ? click * noise.next() * float(1 - t / 0.012) : 0.0f;
        out[i] = float(std::sin(kTau * phase) * std::exp(-t / tau)) + hit;
    }
    applyEnvelope(out, c.rate, 0.002, 0.02);
    return true;
}

bool genEngine(const Context& c, std::vector<float>& out) {
    double d;
    const double f = c.raw("freq", 55);
    if (!c.duration("duration", 1.0, d) || !c.frequency(f)) return false;
    std::vector<double> harmonics = {1.0, 0.7, 0.45, 0.3, 0.2, 0.12};
    if (c.p.contains("harmonics")) harmonics = c.p.at("harmonics").get<std::vector<double>>();
    if (harmonics.size() > 64 || std::any_of(harmonics.begin(), harmonics.end(),
                                             [](double h) { return !(std::abs(h) <= 100); })) {
        c.error = "'harmonics' must hold at most 64 amplitudes between -100 and 100";
        return false;
    }
    // A whole number of cycles over the clip, so the loop has no seam at any pitch.
    const double cycles = std::max(1.0, std::round(d * f));
    // At a very low pitch even one cycle is long: 0.0001 Hz asked for hours of samples.
    if (cycles / f > 30) {
        c.error = fmt::format(
            "'freq' {} Hz is too low: whole cycles would last {:.0f} s, longer than 30 seconds", f,
            cycles / f);
        return false;
    }
    // 1 s at 55 Hz keeps its 55 cycles; 1 s at 0.4 Hz rounds to 0 cycles, is raised to 1, and the
    // clip grows to 2.5 s.
    out.resize(c.count(cycles / f));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Dividing by the real sample count, not the rate, puts the sample after the last one
        // exactly on `cycles`, even though count() rounded the length.
        const double phase = cycles * double(i) / out.size();
        double v = 0;
        // Overtones are whole multiples of the base, so each also ends on a full cycle. The offset
        // 0.7 * h * h spreads their phases so that their peaks do not all line up.
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(kTau * (h + 1) * phase + 0.7 * h * h);
        out[i] = float(v);
    }
    return true;
}

bool genClick(const Context& c, std::vector<float>& out) {
    double d;
    std::uint32_t seed;
    const double f = c.raw("freq", 1800);
    if (!c.duration("duration", 0.04, d) || !c.frequency(f) || !c.seed(5, seed)) return false;
    Noise noise(seed);
    out.resize(c.count(d));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / c.rate;
        const float tick = t < 0.002 ? 0.5f * noise.next() : 0.0f;
        // The tone decays to e^-4, about 2 percent, by the end, whatever the duration.
        out[i] = float(std::sin(kTau * f * t) * std::exp(-t / (d / 4))) + tick;
    }
    applyEnvelope(out, c.rate, 0.0005, 0.005);
    return true;
}

const std::map<std::string, Generator>& generators() {
    static const std::map<std::string, Generator> g = {
        {"beep", genBeep},   {"horn", genHorn},   {"sweep", genSweep},   {"notes", genNotes},
        {"noise", genNoise}, {"thump", genThump}, {"engine", genEngine}, {"click", genClick}};
    return g;
}

bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
    });
}

}  // namespace

std::shared_ptr<AudioClip> synthesiseClip(const Json& params, const std::string& name,
                                          std::string& error) {
    // The generators use at() and get() without testing types, so a wrong type or a missing
    // element surfaces as a Json::exception, which the handler below turns into an ordinary
    // failure.
    try {
        if (!params.is_object() || !params.contains("type")) {
            error = "sound '" + name + "' has no \"type\"";
            return nullptr;
        }
        const std::string type = params.at("type").get<std::string>();
        auto g = generators().find(type);
        if (g == generators().end()) {
            error = "sound '" + name + "': unknown type '" + type + "'";
            return nullptr;
        }
        // Read as a number first: a rate of 1e12 must be refused, not converted to an int.
        const double rateValue = params.value("sampleRate", 44100.0);
        if (!(rateValue >= 8000 && rateValue <= 96000) || rateValue != std::floor(rateValue)) {
            error = "sound '" + name + "': sampleRate must be a whole number 8000 .. 96000";
            return nullptr;
        }
        const int rate = int(rateValue);
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = rate;
        std::string why;
        Context c{params, rate, why};
        double volume = 0;
        if (!g->second(c, clip->samples) || !c.fraction("volume", 0.8, volume)) {
            error = "sound '" + name + "': " + why;
            return nullptr;
        }
        normalise(clip->samples, float(volume));
        return clip;
    } catch (const Json::exception& e) {
        error = "sound '" + name + "': " + e.what();
        return nullptr;
    }
}

std::shared_ptr<AudioClip> loadSoundAsset(const std::string& name, std::string& error) {
    if (!plainName(name)) {
        error = "sound name '" + name + "' must be letters, digits, '_' or '-'";
        return nullptr;
    }
    const std::string path = Assets::root() + "/sounds/" + name + ".json";
    std::ifstream in(path);
    if (!in) {
        error = "sound '" + name + "' not found (" + path + ")";
        return nullptr;
    }
    // The last argument makes the parser return a discarded value instead of throwing, since this
    // call lies outside synthesiseClip()'s try block.
    Json params = Json::parse(in, nullptr, false);
    if (params.is_discarded()) {
        error = "sound '" + name + "': " + path + " is not valid JSON";
        return nullptr;
    }
    return synthesiseClip(params, name, error);
}

}  // namespace qv
