// The software mixer.
#include "mixer.h"
