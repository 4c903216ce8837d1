// The program's entry point: brings the platform up, runs the game, brings
// it down; or says on one line why it could not.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <string>

#include "game.h"
#include "sdl_platform.h"

namespace {

// The message on one line, whatever the driver put in it.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

int main(int, char**) {
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and kill work as usual
  int status = 0;
  try {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
      throw TPlatformError(std::string("cannot start SDL: ") + SDL_GetError());
    }
    TSdlPlatform platform;
    platform.startUp();
    TGame game(platform);
    petalhumMain(game);
    platform.shutDown();
  } catch (const std::exception& error) {
    // The platform is gone by now, so the desktop is back when this shows.
    std::fprintf(stderr, "petalhum: %s\n", oneLine(error.what()).c_str());
#ifdef _WIN32
    // Started from the desktop, a windowed program has no console to read.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Petalhum", oneLine(error.what()).c_str(),
                             nullptr);
#endif
    status = 1;
  }
  SDL_Quit();
  return status;
}
