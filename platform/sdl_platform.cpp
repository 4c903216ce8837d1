// The real platform: SDL2 window and input, OpenGL drawing, the mixer.
// (The display arrives in a later change; until then the program says so.)
#include "platform.h"
