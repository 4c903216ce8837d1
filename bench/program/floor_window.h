// The floor the program benchmarks measure against: a bare full-screen
// OpenGL window, asked for as the platform asks for its own, on X11.
#pragma once

#include <SDL.h>

// Starts SDL's video and opens the window with a current OpenGL 2.1 context;
// null (SDL_GetError says why) when either cannot be had. `w` x `h` is the
// size when the desktop's cannot be read.
inline SDL_Window* openFloorWindow(int w, int h) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_Rect desktop{0, 0, w, h};
  SDL_GetDisplayBounds(0, &desktop);
  SDL_Window* window = SDL_CreateWindow("floor", desktop.x, desktop.y, desktop.w, desktop.h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (window && !SDL_GL_CreateContext(window)) {
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return window;
}
