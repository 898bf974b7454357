#pragma once
// The game's sounds are made here from generator parameters (assets/sounds/<name>.json), never
// from recordings. Every generator is deterministic: the same parameters give the same samples.
//
// Types and their parameters (times in seconds, frequencies in Hz; all optional but "type"):
//   beep   freq, duration, wave (sine|square|triangle|saw), attack, release
//   horn   freqs [..] (a chord), duration, wave, attack, release, vibrato (Hz), vibratoDepth
//   sweep  from, to, duration, wave, attack, release, noise (0..1 of breath mixed in)
//   notes  notes [[freq, duration], ..] (freq 0 is a rest), wave, gap, noteRelease, loop
//   noise  duration, lowpass, highpass, sweepTo (lowpass at the end), wobble (Hz), loop
//   thump  from, to (pitch drop), duration, click (0..1 of noise at the hit)
//   engine freq (at pitch 1), harmonics [amplitudes], duration (rounded to whole periods)
//   click  freq, duration
// Common: sampleRate (44100), volume (peak, 0.8), seed (noise), loop (seamless wrap).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/audio/audio.h"

namespace qv {

// Null with a message in `error` when the parameters are not usable.
std::shared_ptr<AudioClip> synthesiseClip(const nlohmann::json& params, const std::string& name,
                                          std::string& error);

// Reads <assets root>/sounds/<name>.json and synthesises it. Names are plain words
// (letters, digits, '_' and '-') so scene data cannot point outside the sounds folder.
std::shared_ptr<AudioClip> loadSoundAsset(const std::string& name, std::string& error);

}  // namespace qv
