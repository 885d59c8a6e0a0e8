#pragma once

#include <QString>

namespace quorvel {

// Plays the built-in WAVE resource called name (letter case ignored) from
// memory and returns at once while it sounds. A sound still playing is cut
// off by the next one. An unknown name, an unreadable sound or a machine
// without an audio output plays nothing and reports nothing.
void playWaveResource(const QString& name);

// Stops the sound that is playing, if any.
void stopWaveSound();

// Whether a sound is playing now.
bool isWaveSoundPlaying();

} // namespace quorvel
