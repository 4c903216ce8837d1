// The two sounds of the game, made in code: the music loop and the planting
// sound, and their Ogg Vorbis encoding.
#pragma once

#include <string>

#include "synth.h"

constexpr size_t TRACK_FRAMES = 3880800;    // 88.0 s: 32 bars of 2.75 s
constexpr size_t PLANTING_FRAMES = 352800;  // 8.0 s

// The music, a seamless loop: its last sample flows into its first.
TStereo renderTrack();

// The planting sound: a rising chime with a shower of drops, fading to silence.
TStereo renderPlanting();

// Writes `sound` as one Ogg Vorbis stream, 44100 Hz stereo, nominal 160 kbit/s,
// with a fixed stream serial number so the same samples give the same bytes.
// Throws std::runtime_error when the encoder or the file fails.
void writeOgg(const std::string& path, const TStereo& sound);
