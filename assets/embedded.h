// The embedded files: the game's pictures and sounds, compiled into the program.
#pragma once

#include <cstdint>
#include <span>

// The bytes of the embedded file with this exact name ("title.png"), or an
// empty span when there is none.
std::span<const uint8_t> embeddedAsset(const char* name);
