// Decoding ahead: the embedded pictures and sounds decoded on a thread of
// their own while the display opens (a few hundred ms with a software OpenGL
// driver), so that the loads which follow it find their work done and the
// title shows sooner.
//
// Owned by TSdlPlatform; every call comes from the game's thread. A load takes
// its file's result once and gets exactly what a decode of its own would give:
// the same pixels or samples, or the same error, thrown by the load. A file
// registered again with other bytes since, or loaded a second time, is decoded
// afresh by the load.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"
#include "sound.h"

class TPrefetch {
 public:
  struct TFile {
    std::string path;  // as a load opens it: "incbin::title.png"
    std::span<const uint8_t> bytes;
  };

  TPrefetch() = default;
  ~TPrefetch();  // stops after the file in hand and waits for it
  TPrefetch(const TPrefetch&) = delete;
  TPrefetch& operator=(const TPrefetch&) = delete;

  // Starts decoding, in this order, the files whose paths end in ".png" or
  // ".ogg"; the rest are left alone. Only the first call does anything. Where
  // no thread can be started, nothing is decoded ahead.
  void start(const std::vector<TFile>& files);

  // Whether `path` with these bytes is waiting to be taken; if so, waits for
  // it and moves it into `out`, or throws its decoding error.
  bool takePicture(const std::string& path, std::span<const uint8_t> bytes, TPixels& out);
  bool takeSound(const std::string& path, std::span<const uint8_t> bytes, TSound& out);

 private:
  struct TDecoded {
    TPixels pixels;  // of a picture
    TSound sound;    // of a sound
  };
  struct TEntry {
    TFile file;
    bool sound = false;
    std::promise<TDecoded> done;
    std::future<TDecoded> ready = done.get_future();
  };

  void decodeAll();
  // Waits for the untaken entry of `path` with these bytes and moves it out.
  bool take(const std::string& path, std::span<const uint8_t> bytes, bool sound, TDecoded& out);

  std::deque<TEntry> entries_;  // fixed once started; the thread works through them
  std::vector<TEntry*> untaken_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};
