// The software mixer: channels of decoded sounds summed into 16-bit stereo.
#pragma once

#include "platform.h"
#include "sound.h"
