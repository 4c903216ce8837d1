// Decoding ahead of the loads.
#include "sdl_prefetch.h"

#include <algorithm>
#include <system_error>

#include "platform.h"

namespace {

bool endsWith(const std::string& text, const char* end) {
  const std::string tail(end);
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Same bytes here means the same memory, the span's start address and length, not equal contents;
// bytes registered again elsewhere miss and are decoded by the load.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.data() == b.data() && a.size() == b.size();
}

}  // namespace

TPrefetch::~TPrefetch() {
  // The worker checks this before each entry, so it finishes the decode in hand and fails every
  // later entry instead of decoding it.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void TPrefetch::start(const std::vector<TFile>& files) {
  // A second call returns here because entries already exist.
  if (!entries_.empty()) return;
  for (const TFile& file : files) {
    const bool picture = endsWith(file.path, ".png"), sound = endsWith(file.path, ".ogg");
    if (!picture && !sound) continue;
    // entries_ is a deque, so the pointers kept in untaken_ stay valid as it grows.
    TEntry& entry = entries_.emplace_back();
    entry.file = file;
    entry.sound = sound;
    untaken_.push_back(&entry);
  }
  if (entries_.empty()) return;
  try {
    worker_ = std::thread([this] { decodeAll(); });
  } catch (const std::system_error&) {
    untaken_.clear();  // no thread to spare: each load decodes its own file
  }
}

void TPrefetch::decodeAll() {
  for (TEntry& entry : entries_) {
    try {
      // Thrown into the catch below, so this entry's future holds an error rather than staying
      // unset.
      if (stop_) throw TPlatformError("decoding ahead stopped");
      TDecoded decoded;
      if (entry.sound) {
        decoded.sound.name = entry.file.path;
        decodeOgg(entry.file.bytes, decoded.sound);
      } else {
        decoded.pixels = decodePng(entry.file.bytes, entry.file.path);
      }
      entry.done.set_value(std::move(decoded));
    } catch (...) {
      entry.done.set_exception(std::current_exception());
    }
  }
}

bool TPrefetch::take(const std::string& path, std::span<const uint8_t> bytes, bool sound,
                     TDecoded& out) {
  auto at = std::find_if(untaken_.begin(), untaken_.end(), [&](const TEntry* entry) {
    // Matched on kind, path and bytes alike; the first untaken match wins.
    return entry->sound == sound && entry->file.path == path && sameBytes(entry->file.bytes, bytes);
  });
  if (at == untaken_.end()) return false;
  TEntry* entry = *at;
  // Erased before waiting, so a second load of the same file finds nothing here and decodes
  // afresh.
  untaken_.erase(at);
  // get() blocks until the worker has finished this entry, then moves out its result or rethrows
  // its decoding error.
  out = entry->ready.get();
  return true;
}

bool TPrefetch::takePicture(const std::string& path, std::span<const uint8_t> bytes, TPixels& out) {
  TDecoded decoded;
  if (!take(path, bytes, false, decoded)) return false;
  out = std::move(decoded.pixels);
  return true;
}

bool TPrefetch::takeSound(const std::string& path, std::span<const uint8_t> bytes, TSound& out) {
  TDecoded decoded;
  if (!take(path, bytes, true, decoded)) return false;
  // Only rate, channels and samples are filled in; out keeps its other fields, such as name.
  out.rate = decoded.sound.rate;
  out.channels = decoded.sound.channels;
  out.samples = std::move(decoded.sound.samples);
  return true;
}
