#pragma once
// Writes 16-bit PCM WAV files: recordings of the loopback mix for listening and for checks.
#include <string>
#include <vector>

namespace qv {

// `interleaved` holds `channels` floats per frame in -1..1 (louder is clipped).
bool writeWav(const std::string& path, const std::vector<float>& interleaved, int channels,
              int sampleRate, std::string& error);

}  // namespace qv
