// A fresh world on the scripted platform, ready for objects to be made by
// hand: files registered, display open, sheets loaded, generator seeded.
// No title, no bees, no cloud unless a test makes them.
#pragma once

#include "game.h"
#include "scripted.h"

struct TWorld {
  TScriptedPlatform p;
  TGame g{p};

  explicit TWorld(int32_t seed = 1) {
    registerFiles(g);
    p.openDisplay(1024, 768, 32, 60);
    p.setOrigin(512, 384);
    loadSheets(g);
    p.seedRnd(seed);
    p.calls.clear();
  }

  // Makes the cloud as start-up does (New, then cloudMe).
  TDO& makeCloud() {
    g.cloud = TDO::New(g);
    g.cloud->cloudMe(g);
    return *g.cloud;
  }

  // One world step, as the frame loop runs it.
  void step() { TDO::render(g); }
};
