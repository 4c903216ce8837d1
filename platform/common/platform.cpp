// The parts of the platform that every implementation shares: embedded files
// and handle points.
#include "platform.h"

#include <cstring>

// Registering a name again replaces its bytes in place, so the entry keeps its first position in
// registeredFiles; only a new name is appended.
void TPlatform::registerFile(const std::string& name, std::span<const uint8_t> bytes) {
  for (auto& entry : files_) {
    if (entry.name == name) {
      entry.bytes = bytes;
      return;
    }
  }
  files_.push_back({name, bytes});
}

// Only paths with the embedded prefix are looked up, so "incbin::title.png" searches for
// "title.png"; any other path, or an unregistered name, throws.
std::span<const uint8_t> TPlatform::openFile(const std::string& path) const {
  const size_t prefix = std::strlen(EMBEDDED_PREFIX);
  if (path.compare(0, prefix, EMBEDDED_PREFIX) == 0) {
    const std::string name = path.substr(prefix);
    for (const auto& entry : files_) {
      if (entry.name == name) return entry.bytes;
    }
  }
  throw TPlatformError("no embedded file " + path);
}

void TPlatform::setHandle(TImage* image, float x, float y) {
  image->handleX = x;
  image->handleY = y;
}

// Integer halves of one cell: a 15 x 9 cell gets the handle (7, 4).
void TPlatform::centreHandle(TImage* image) {
  image->handleX = static_cast<float>(image->cellW / 2);
  image->handleY = static_cast<float>(image->cellH / 2);
}
