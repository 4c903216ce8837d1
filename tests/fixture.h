// A fresh world on the scripted platform, ready for objects to be made by
// hand: files registered, display open, sheets loaded, generator seeded.
// No title, no bees, no cloud unless a test makes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "scripted.h"

// A kind that no update knows: such an object is drawn every frame and
// never moves, which makes it a fixed landmark in a world step.
constexpr int32_t KIND_STILL = 9;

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
    g.TDO_list.checking = true;
  }

  // Makes the cloud as start-up does (New, then cloudMe).
  TDO& makeCloud() {
    g.cloud = TDO::New(g);
    g.cloud->cloudMe(g);
    return *g.cloud;
  }

  // Makes an object with New, then gives it a kind and a place by hand.
  TDO& place(int32_t kind, float x, float y, float z) {
    TRef<TDO> o = TDO::New(g);
    o->kind = kind;
    o->x = x;
    o->y = y;
    o->z = z;
    return *o;
  }

  // A plain bee at rest at (x, y, z).
  TDO& makeBee(float x, float y, float z) { return place(KINDBEE, x, y, z); }

  // A flower planted at (x, 0, z); it becomes currentFollowTDO.
  TRef<TDO> makeFlower(float x, float z) {
    TRef<TDO> f = TDO::New(g);
    f->flowerMe(g);
    f->x = x;
    f->z = z;
    return f;
  }

  // The world as start-up leaves it (201 plain bees, then the cloud), with
  // seeds already pending: a fast way to a full meadow. Stops recording calls.
  void makeMeadow(int32_t pendingSeeds) {
    p.record = false;
    for (int i = 0; i < 201; ++i) TDO::New(g);
    makeCloud();
    g.seedCount = pendingSeeds;
  }

  // What start-up gives planting: the planting sound, the ring of ten
  // reserved channels, and the last planting sound dated 2000 ms back.
  void makeRing() {
    g.fxSound = p.loadSound("incbin::fx1.ogg", false);
    g.c.clear();
    for (int i = 0; i < 10; ++i) g.c.push_back(p.reserveChannel());
    g.lastmus = static_cast<int32_t>(p.clock - 2000);
    p.calls.clear();
  }

  // One world step, as the frame loop runs it.
  void step() { TDO::render(g); }
};

// How many objects of this kind TDO_list holds.
inline int countKind(const TGame& g, int32_t kind) {
  int n = 0;
  for (size_t i = 0; i < g.TDO_list.size(); ++i) n += g.TDO_list.at(i)->kind == kind;
  return n;
}

// The first seed from 1 up for which `holds` is true of a generator freshly
// seeded with it: the way a test arranges a particular sequence of draws.
inline int32_t seedWhere(const std::function<bool(TRandom&)>& holds) {
  for (int32_t seed = 1;; ++seed) {
    TRandom r;
    r.seed(seed);
    if (holds(r)) return seed;
  }
}

// One recorded call as a line of text, for comparing call sequences with
// readable failure messages.
inline std::string describe(const TCall& c) {
  std::ostringstream s;
  s.precision(9);
  switch (c.op) {
    case TOp::SetAppTitle: s << "SetAppTitle " << c.text; break;
    case TOp::OpenDisplay: s << "OpenDisplay " << c.i << "x" << c.j << "x" << c.k << " at " << c.a; break;
    case TOp::Present: s << "Present " << c.i; break;
    case TOp::SetPictureFlags: s << "SetPictureFlags " << c.i; break;
    case TOp::SetOrigin: s << "SetOrigin " << c.a << " " << c.b; break;
    case TOp::SetBlend: s << "SetBlend " << c.i; break;
    case TOp::SetClearColour: s << "SetClearColour " << c.i << " " << c.j << " " << c.k; break;
    case TOp::ClearFrame: s << "ClearFrame"; break;
    case TOp::SetColour: s << "SetColour " << c.i << " " << c.j << " " << c.k; break;
    case TOp::SetAlpha: s << "SetAlpha " << c.a; break;
    case TOp::SetScale: s << "SetScale " << c.a << " " << c.b; break;
    case TOp::FillRect: s << "FillRect " << c.a << " " << c.b << " " << c.c << " " << c.d; break;
    case TOp::DrawCell:
      s << "DrawCell " << (c.image ? c.image->name : "none") << " at " << c.a << " " << c.b
        << " cell " << c.i;
      break;
    case TOp::LoadPicture: s << "LoadPicture " << c.text; break;
    case TOp::LoadSheet: s << "LoadSheet " << c.text << " " << c.i << "x" << c.j << " cells " << c.k; break;
    case TOp::LoadSound: s << "LoadSound " << c.text << " loop " << c.i; break;
    case TOp::PlaySound: s << "PlaySound " << (c.sound ? c.sound->name : "none"); break;
    case TOp::PlaySoundOn: s << "PlaySoundOn " << (c.sound ? c.sound->name : "none") << " channel " << c.i; break;
    case TOp::ReserveChannel: s << "ReserveChannel"; break;
    case TOp::SetChannelVolume: s << "SetChannelVolume " << c.i << " " << c.a; break;
    case TOp::HidePointer: s << "HidePointer"; break;
    case TOp::KeyHeld: s << "KeyHeld " << c.i << " -> " << c.j; break;
    case TOp::KeyHits: s << "KeyHits " << c.i << " -> " << c.j; break;
    case TOp::LeftButtonHeld: s << "LeftButtonHeld -> " << c.j; break;
    case TOp::PointerX: s << "PointerX -> " << c.j; break;
    case TOp::PointerY: s << "PointerY -> " << c.j; break;
    case TOp::Millisecs: s << "Millisecs"; break;
  }
  return s.str();
}

// The calls [from, to) as lines of text.
inline std::vector<std::string> describe(const std::vector<TCall>& calls, size_t from = 0,
                                         size_t to = SIZE_MAX) {
  std::vector<std::string> out;
  for (size_t i = from; i < calls.size() && i < to; ++i) out.push_back(describe(calls[i]));
  return out;
}

// Index of the call that presented frame n (counting from 1), or calls.size().
inline size_t presentOf(const std::vector<TCall>& calls, int n) {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == TOp::Present && calls[i].i == n) return i;
  }
  return calls.size();
}
