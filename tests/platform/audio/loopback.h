#pragma once
// A headless engine whose audio goes to OpenAL's loopback device, and measurements on what it
// mixed. Every engine frame (1/60 s) mixes exactly 1/60 s of sound, so sound and game time agree.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/kv_store.h"
#include "platform/scene/scene_manager.h"
#include "register_all.h"

namespace qv::test {

constexpr int kRate = 48000;
constexpr int kFramesPerTick = kRate / 60;

// Stereo mix, split by channel.
struct Mix {
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
    std::vector<float> mono() const {
        std::vector<float> m(left.size());
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (left[i] + right[i]);
        return m;
    }
};

inline double rms(const std::vector<float>& s, double from = 0, double to = 1e9) {
    const std::size_t a = std::size_t(std::max(0.0, from) * kRate);
    const std::size_t b = std::min(s.size(), std::size_t(std::max(0.0, to) * kRate));
    if (b <= a) return 0;
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(b - a));
}

// Fundamental frequency by normalised autocorrelation: the first lag whose correlation peaks
// above 0.8 of the best. No FFT needed; good to a fraction of a per cent for steady tones.
inline double estimatePitch(const std::vector<float>& s, double minHz = 30, double maxHz = 2000) {
    const std::size_t minLag = std::size_t(kRate / maxHz), maxLag = std::size_t(kRate / minHz);
    // A window of a few dozen periods is plenty for a steady tone, and keeps this cheap.
    const std::size_t n =
        s.size() > maxLag * 2 + 2 ? std::min<std::size_t>(s.size() - maxLag - 2, 6000) : 0;
    if (n == 0) return 0;
    std::vector<double> corr(maxLag + 2, 0.0);
    double e0 = 0, e1 = 0;
    for (std::size_t i = 0; i < n; ++i) e0 += double(s[i]) * s[i];
    for (std::size_t i = minLag; i < minLag + n; ++i) e1 += double(s[i]) * s[i];
    double best = 0;
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double c = 0;
        for (std::size_t i = 0; i < n; ++i) c += double(s[i]) * s[i + lag];
        corr[lag] = e0 > 0 && e1 > 0 ? c / std::sqrt(e0 * e1) : 0;
        best = std::max(best, corr[lag]);
        // Energy of the lagged window, slid by one sample.
        e1 += double(s[lag + n]) * s[lag + n] - double(s[lag]) * s[lag];
    }
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (corr[lag] >= 0.8 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1]) {
            // Parabolic interpolation between lags for a sub-sample period.
            const double a = corr[lag - 1], b = corr[lag], c = corr[lag + 1];
            const double d = a - 2 * b + c;
            const double offset = d != 0 ? 0.5 * (a - c) / d : 0;
            return kRate / (double(lag) + offset);
        }
    }
    return 0;
}

// Loudness per window of `window` seconds.
inline std::vector<double> envelope(const std::vector<float>& s, double window) {
    std::vector<double> env;
    const std::size_t w = std::size_t(window * kRate);
    for (std::size_t i = 0; i + w <= s.size(); i += w) {
        double sum = 0;
        for (std::size_t j = i; j < i + w; ++j) sum += double(s[j]) * s[j];
        env.push_back(std::sqrt(sum / double(w)));
    }
    return env;
}

inline std::shared_ptr<AudioClip> sineClip(double hz, double seconds, float amplitude = 0.5f) {
    auto c = std::make_shared<AudioClip>();
    c->name = "sine";
    c->sampleRate = kRate;
    c->samples.resize(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = amplitude * float(std::sin(6.283185307179586 * hz * double(i) / kRate));
    return c;
}

inline Asset<AudioClip> asset(std::shared_ptr<AudioClip> c) {
    return Asset<AudioClip>(c, c->name);
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        engine_ = std::make_unique<Engine>();
        std::string error;
        auto b = OpenALBackend::openLoopback(kRate, error);
        // Loopback needs no sound hardware: failing to open it is a real fault, never a skip.
        ASSERT_TRUE(b) << error;
        backend_ = b.get();
        engine_->audio().setBackend(std::move(b));
    }

    Engine& engine() { return *engine_; }
    OpenALBackend& backend() { return *backend_; }

    // Runs engine frames for `seconds` and returns what was mixed meanwhile.
    Mix run(double seconds) {
        Mix m;
        const int ticks = int(std::lround(seconds * 60));
        std::vector<float> buf(2 * kFramesPerTick);
        for (int t = 0; t < ticks; ++t) {
            engine_->frame();
            backend_->render(buf.data(), kFramesPerTick);
            for (int i = 0; i < kFramesPerTick; ++i) {
                m.left.push_back(buf[2 * i]);
                m.right.push_back(buf[2 * i + 1]);
            }
        }
        return m;
    }

    AudioSource* addSource(const std::string& name, std::shared_ptr<AudioClip> clip,
                           bool spatial = false) {
        GameObject* o = engine_->createObject(name);
        auto* s = o->addComponent<AudioSource>();
        if (clip) s->clip = asset(std::move(clip));
        s->spatial = spatial;
        return s;
    }

    std::unique_ptr<Engine> engine_;
    OpenALBackend* backend_ = nullptr;
};

}  // namespace qv::test
