// make_sounds: writes the game's two sounds, fx1.ogg (planting) and track1.ogg
// (music), into the folder given. tools/make-assets.sh runs it on assets/.
#include <cstdio>
#include <exception>
#include <string>

#include "sounds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    writeOgg(folder + "/fx1.ogg", renderPlanting());
    writeOgg(folder + "/track1.ogg", renderTrack());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sounds: %s\n", e.what());
    return 1;
  }
  return 0;
}
