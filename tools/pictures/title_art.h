// The title picture: sky, sun, lettering, and the flower with its bees.
#pragma once

#include "pixel_source.h"
#include "raster.h"

// Draws the 256 x 192 title picture, wholly opaque, from the palette
// "title", the maps "title_flower", "title_queen" and "title_bee" and the
// fonts "serif" and "small".
TRaster drawTitle(const TPictureSources& sources);
