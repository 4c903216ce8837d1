// Deterministic replay: a recorded input script, a run of the real main
// routine on the scripted platform, and a hash of the whole world state.
//
// Used by the replay test (tests/replay/replay_test.cpp), the soak run (tools/soak/),
// the world-step benchmark (bench/world/) and the replay_hash tool. Two runs
// with the same seed and script give the same hash after every frame; any
// change of behaviour changes it.
#pragma once

#include <cstdint>
#include <functional>

#include "game.h"
#include "scripted.h"

// FNV-1a over the world: every object of TDO_list in list order, each field
// in declaration order (floats by their bits, sheets by their place in the
// game state, followTDO by its target's place in the list or, for a dropped
// target, by the target's own fields), then every global of the game state
// and the random generator's next value.
uint64_t worldHash(TGame& g);

// The recorded input of a replay, set for the next frame after every present:
// the pointer sweeps the whole display (through every scroll zone) on two
// triangle waves of different periods, the left button is held in long
// spells with taps between them, and the arrow keys are held in turns.
// Frame 0 is the state before the first present: button held, which leaves
// the title at once.
void scriptedInput(TScriptedPlatform& p, int frame);
// The soak's input: the same pointer sweep with the button held throughout.
void soakInput(TScriptedPlatform& p, int frame);
// Where both scripts put the pointer for `frame`, in display pixels: the
// sweep, for a script on another platform (the meadow benchmark).
int sweptPointerX(int frame);
int sweptPointerY(int frame);

// A game on the scripted platform, started and run frame by frame.
struct TReplay {
  TScriptedPlatform p;
  TGame g{p};
  std::function<void(TScriptedPlatform&, int)> input;

  // clock: the millisecond clock at start, which also seeds the generator.
  // Recording of calls is off: replays run long.
  explicit TReplay(std::function<void(TScriptedPlatform&, int)> script = scriptedInput,
                   uint32_t clock = 1000000);
  // Start-up, title and fade, the first world; the input of frame 0 is set first.
  void start();
  // One pass of the frame loop.
  void frame() { framePass(g); }
};

// The hash after `frames` passes of a replay started from `clock`.
uint64_t replayHash(int frames, uint32_t clock = 1000000);
