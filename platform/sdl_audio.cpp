// Audio output on SDL2.
#include "audio.h"
