// The level's countdown as the scenes sound it: each countdown figure carries an AudioSource that
// plays on activation (beep for 3, 2, 1; the horn for the start), and the figures come one second
// apart. The mix is written to a WAV file under the build folder and checked by its envelope.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "loopback.h"
#include "platform/audio/wav.h"

namespace qv::test {
namespace {

// Reads back a 16-bit PCM WAV as written by writeWav: channels and samples.
bool readWav(const std::string& path, int& channels, int& rate, std::vector<float>& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
    auto u16 = [&](std::size_t i) { return unsigned(b[i] | (b[i + 1] << 8)); };
    auto u32 = [&](std::size_t i) { return u16(i) | (u16(i + 2) << 16); };
    channels = int(u16(22));
    rate = int(u32(24));
    if (u16(34) != 16 || std::string(b.begin() + 36, b.begin() + 40) != "data") return false;
    const std::size_t n = u32(40) / 2;
    if (44 + n * 2 > b.size()) return false;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = float(std::int16_t(u16(44 + 2 * i))) / 32767.0f;
    return true;
}

struct Burst {
    double start, length;
};

// Stretches of the envelope above a tenth of its peak; gaps under 50 ms do not split a burst.
std::vector<Burst> bursts(const std::vector<double>& env, double window) {
    double top = 0;
    for (double v : env) top = std::max(top, v);
    std::vector<Burst> out;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < env.size(); ++i) {
        if (env[i] < 0.1 * top) {
            ++quiet;
            continue;
        }
        const double t = i * window;
        if (out.empty() || quiet * window >= 0.05)
            out.push_back({t, window});
        else
            out.back().length = t + window - out.back().start;
        quiet = 0;
    }
    return out;
}

class CountdownWav : public LoopbackTest {};

TEST_F(CountdownWav, FourBurstsOneSecondApartTheLastLonger) {
    const char* figures[] = {"3", "2", "1", "go"};
    std::vector<GameObject*> objects;
    for (const char* f : figures) {
        GameObject* o = engine().createObject(f);
        o->setActive(false);
        auto* s = o->addComponent<AudioSource>();
        std::string error;
        s->clip = Assets::load<AudioClip>(std::string(f) == "go" ? "horn" : "beep", error);
        ASSERT_TRUE(s->clip) << error;
        s->playOnAwake = true;
        objects.push_back(o);
    }
    Mix mix = run(0.25);  // lead-in
    for (GameObject* o : objects) {
        o->setActive(true);
        const Mix second = run(1.0);
        mix.left.insert(mix.left.end(), second.left.begin(), second.left.end());
        mix.right.insert(mix.right.end(), second.right.begin(), second.right.end());
    }
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        interleaved.push_back(mix.left[i]);
        interleaved.push_back(mix.right[i]);
    }
    const std::string dir = std::string(QV_BUILD_DIR) + "/audio";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/countdown_start.wav";
    std::string error;
    ASSERT_TRUE(writeWav(path, interleaved, 2, kRate, error)) << error;

    int channels = 0, rate = 0;
    std::vector<float> file;
    ASSERT_TRUE(readWav(path, channels, rate, file));
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, kRate);
    std::vector<float> left(file.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = file[2 * i];
    EXPECT_NEAR(double(left.size()) / kRate, 4.25, 0.01);

    const double window = 0.01;
    const auto found = bursts(envelope(left, window), window);
    ASSERT_EQ(found.size(), 4u) << "three beeps and the horn";
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].start, 0.25 + double(i), 0.03) << "burst " << i;
        if (i < 3) EXPECT_NEAR(found[i].length, 0.15, 0.05) << "beep " << i;
    }
    EXPECT_GT(found[3].length, 3 * found[0].length) << "the start horn is the long one";
    EXPECT_LT(found[3].length, 1.0);
}

}  // namespace
}  // namespace qv::test
