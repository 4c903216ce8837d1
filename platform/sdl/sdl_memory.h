// Memory the real platform cannot do without: saying that the process is
// short of it, and making sure before the display opens that the OpenGL
// driver will have the address space it needs.
#pragma once

#include <string>

// "not enough memory to <what>" ("not enough memory" for no `what`), with the
// limit on the process's address space where one is set.
std::string notEnoughMemory(const std::string& what);

// Called before the display opens. Throws TPlatformError when less address
// space is left than the driver needs to start its threads, which some
// drivers wait for for ever when they cannot start.
void requireRoomForDisplay();
