// Decoding ahead of the loads.
#include "sdl_prefetch.h"

#include <algorithm>

#include "platform.h"

namespace {

// True when `text` ends with `end`; a text shorter than the ending is false before any compare, so
// "a.png" with ".png" is true and "png" is false.
bool endsWith(const std::string& text, const char* end) {
  const std::string tail(end);
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Compares where the bytes are and how many, not what they hold: an entry matches only when the
// loader passes the very same buffer the prefetch was started with.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.data() == b.data() && a.size() == b.size();
}

}  // namespace

// `stop_` is set before the join, so the worker gives each entry it has not reached the "decoding
// ahead stopped" error instead of decoding it; the join still waits for the decode in progress.
TPrefetch::~TPrefetch() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void TPrefetch::start(const std::vector<TFile>& files) {
  // Runs once: a second call while the worker exists changes nothing.
  if (worker_.joinable()) return;
  for (const TFile& file : files) {
    const bool picture = endsWith(file.path, ".png"), sound = endsWith(file.path, ".ogg");
    // Only .png and .ogg files are decoded ahead; any other file gets no entry and is loaded the
    // usual way.
    if (!picture && !sound) continue;
    TEntry& entry = entries_.emplace_back();
    entry.file = file;
    entry.sound = sound;
    // The entry's address is kept here, and later lookups use it.
    untaken_.push_back(&entry);
  }
  // With no picture or sound among the files, no thread is started.
  if (!entries_.empty()) worker_ = std::thread([this] { decodeAll(); });
}

// Decodes in the order the files were given. Each entry's promise gets either its result or the
// exception, so a taker waiting on it is always answered.
void TPrefetch::decodeAll() {
  for (TEntry& entry : entries_) {
    try {
      if (stop_) throw TPlatformError("decoding ahead stopped");
      if (entry.sound) {
        TSound sound;
        sound.name = entry.file.path;
        decodeOgg(entry.file.bytes, sound);
        entry.samples.set_value(std::move(sound));
      } else {
        entry.pixels.set_value(decodePng(entry.file.bytes, entry.file.path));
      }
    } catch (...) {
      if (entry.sound) {
        entry.samples.set_exception(std::current_exception());
      } else {
        entry.pixels.set_exception(std::current_exception());
      }
    }
  }
}

// A linear search of the entries not yet taken, matching kind, path and buffer. A taken entry is
// no longer found, so a second load of the same path decodes by itself.
TPrefetch::TEntry* TPrefetch::find(const std::string& path, std::span<const uint8_t> bytes,
                                   bool sound) {
  for (TEntry* entry : untaken_) {
    if (entry->sound == sound && entry->file.path == path && sameBytes(entry->file.bytes, bytes)) {
      return entry;
    }
  }
  return nullptr;
}

void TPrefetch::forget(TEntry* entry) {
  untaken_.erase(std::find(untaken_.begin(), untaken_.end(), entry));
}

// False means nothing was decoded ahead for this file and the caller decodes it. `get()` waits for
// the worker to reach this entry and rethrows its decode error.
bool TPrefetch::takePicture(const std::string& path, std::span<const uint8_t> bytes, TPixels& out) {
  TEntry* entry = find(path, bytes, false);
  if (!entry) return false;
  forget(entry);
  out = entry->pixelsReady.get();
  return true;
}

bool TPrefetch::takeSound(const std::string& path, std::span<const uint8_t> bytes, TSound& out) {
  TEntry* entry = find(path, bytes, true);
  if (!entry) return false;
  forget(entry);
  // Only rate, channels and samples are copied into `out`; its other fields, such as the name,
  // stay as the caller set them.
  TSound decoded = entry->samplesReady.get();
  out.rate = decoded.rate;
  out.channels = decoded.channels;
  out.samples = std::move(decoded.samples);
  return true;
}
