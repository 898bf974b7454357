/*
 * Writes a WAV file in one pass: a 44-byte header, whose sizes are worked out beforehand from the
 * sample count, then the samples.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace qv {

namespace {
void put16(std::ofstream& o, std::uint16_t v) {
    // Low byte first, as WAV requires, whatever the byte order of the machine.
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    o.write(b, 2);
}
void put32(std::ofstream& o, std::uint32_t v) {
    put16(o, std::uint16_t(v & 0xffff));
    put16(o, std::uint16_t(v >> 16));
}
}  // namespace

bool writeWav(const std::string& path, const std::vector<float>& interleaved, int channels,
              int sampleRate, std::string& error) {
    if (channels < 1 || sampleRate < 1) {
        error = "bad WAV format";
        return false;
    }
    std::ofstream o(path, std::ios::binary);
    if (!o) {
        error = "cannot write '" + path + "'";
        return false;
    }
    const std::uint32_t dataBytes = std::uint32_t(interleaved.size() * 2);
    o.write("RIFF", 4);
    // Counts the bytes after this field: the 44 of the header, less the first 8, plus the data.
    put32(o, 36 + dataBytes);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, std::uint16_t(channels));
    put32(o, std::uint32_t(sampleRate));
    put32(o, std::uint32_t(sampleRate * channels * 2));
    put16(o, std::uint16_t(channels * 2));
    put16(o, 16);
    o.write("data", 4);
    put32(o, dataBytes);
    // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    for (float v : interleaved)
        put16(o, std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    if (!o) {
        error = "write to '" + path + "' failed";
        return false;
    }
    return true;
}

}  // namespace qv
