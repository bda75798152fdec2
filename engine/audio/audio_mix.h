#pragma once
// The mix of every playing source of the active and kept scenes, without any device, so the
// platform's mixer, the recorder and the tests share it.
#include "engine/audio/limiter.h"
#include "engine/scene/engine.h"

namespace kr {

// Is anything heard: a live listener, or no listener at all.
bool listenerOn(Engine& engine);

// Writes `frames` interleaved stereo frames at `outRate` (overwriting `out`): every playing
// source at its volume times Engine::masterVolume, silenced when no listener is on, through the
// engine's limiter. Sources advance whether heard or not.
void mixEngine(Engine& engine, float* out, int frames, int outRate);

}  // namespace kr
