#pragma once
// Audio's part of start-up: its component types and the clip loader (registerAudioTypes), and the
// choice of backend for this run (installAudio).
namespace qv {
class Engine;
class Registry;

// Registers AudioListener, AudioSource, EngineSound, SlowMotionSound and the AudioClip loader
// (scene fields such as "clip": "click" read assets/sounds/click.json).
void registerAudioTypes(Registry& r);

// Headless runs keep the silent null backend and never open a device. Otherwise opens the
// default output device through OpenAL; when none opens, logs one information line and keeps
// the null backend. The master volume is the player's setting (see services/user_settings.h).
void installAudio(Engine& engine, bool headless);

}  // namespace qv
