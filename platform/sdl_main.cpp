// The program's entry point: brings the platform up and runs the game.
#include <cstdio>

int main() {
  std::fprintf(stderr, "petalhum: the display is not built yet\n");
  return 1;
}
