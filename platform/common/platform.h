// The one boundary between the game and the machine: every service the game uses.
//
// Two implementations stand behind it: the real one (SDL2 window and input,
// OpenGL drawing or SDL's renderer, the software mixer; platform/sdl/) and
// the scripted one used by tests, benchmarks and simulated sessions
// (platform/scripted/).
// The game includes no other platform header except the plain data types below.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture.h"
#include "random.h"

// Virtual-key numbers the game asks for.
constexpr int KEY_RETURN = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_Z = 90;

// Default picture flags.
constexpr int PICTURE_MIPMAPPED = 1;
constexpr int PICTURE_FILTERED = 2;

// Blend modes.
constexpr int BLEND_SOLID = 0;
constexpr int BLEND_ALPHA = 1;

// Prefix under which embedded files are opened ("incbin::title.png").
constexpr const char* EMBEDDED_PREFIX = "incbin::";

struct TSound;       // a decoded sound; owned by the platform for the whole run
using TChannel = int;  // an audio channel handle; 0 is never a valid channel

// Thrown by the platform when something the game relies on cannot be had
// (a display, a file, a decodable picture or sound). The game tests nothing;
// the program's entry point reports the message and stops.
class TPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // --- Embedded files -----------------------------------------------------
  // Registers a named block of bytes, later opened as "incbin::" + name.
  // The bytes must outlive the platform (they are compiled into the program).
  void registerFile(const std::string& name, std::span<const uint8_t> bytes);
  // The bytes behind an "incbin::" path; throws TPlatformError naming the path
  // when it is not an embedded file.
  std::span<const uint8_t> openFile(const std::string& path) const;
  // The names registered so far, in the order of their first registration.
  std::vector<std::string> registeredFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : files_) names.push_back(entry.name);
    return names;
  }

  // --- Display ------------------------------------------------------------
  virtual void setAppTitle(const std::string& title) = 0;  // window caption
  // Opens the display; true on success. Colour white, alpha 1.0 afterwards.
  virtual bool openDisplay(int width, int height, int depth, int hz) = 0;
  virtual int displayWidth() const = 0;   // pixels
  virtual int displayHeight() const = 0;  // pixels
  virtual void present() = 0;             // shows the frame, paced to 60 per second

  // --- 2D drawing (global settings stay in force until set again) ----------
  virtual void setDefaultPictureFlags(int flags) = 0;
  virtual void setOrigin(float x, float y) = 0;
  virtual void setBlend(int mode) = 0;
  virtual void setClearColour(int r, int g, int b) = 0;
  virtual void clearFrame() = 0;
  virtual void setColour(int r, int g, int b) = 0;
  virtual void setAlpha(float alpha) = 0;  // clamped to 0..1 when drawing
  virtual void setScale(float sx, float sy) = 0;
  virtual void fillRect(float x, float y, float w, float h) = 0;
  // Draws one cell with its handle point at (x, y) from the origin.
  virtual void drawCell(const TImage* image, float x, float y, int cell) = 0;

  // --- Pictures (owned by the platform for the whole run) -------------------
  virtual TImage* loadPicture(const std::string& path) = 0;
  virtual TImage* loadSheet(const std::string& path, int cellW, int cellH, int firstCell,
                            int cellCount) = 0;
  static void setHandle(TImage* image, float x, float y);
  static void centreHandle(TImage* image);  // (width / 2, height / 2), integer halves

  // --- Sound --------------------------------------------------------------
  virtual TSound* loadSound(const std::string& path, bool loop) = 0;
  virtual TChannel playSound(TSound* sound) = 0;  // on a fresh channel, default volume
  virtual void playSoundOn(TSound* sound, TChannel channel) = 0;
  virtual TChannel reserveChannel() = 0;
  virtual void setChannelVolume(TChannel channel, float volume) = 0;  // linear, 1.0 unity

  // --- Input --------------------------------------------------------------
  virtual void hidePointer() = 0;
  virtual bool keyHeld(int key) = 0;
  virtual int keyHits(int key) = 0;  // presses since the last query of this key
  virtual bool leftButtonHeld() = 0;
  virtual int pointerX() = 0;  // display pixels from the left edge
  virtual int pointerY() = 0;  // display pixels from the top edge

  // --- Clock and random numbers ----------------------------------------------
  virtual int32_t millisecs() = 0;  // wrapping count of milliseconds
  void seedRnd(int32_t seed) { random_.seed(seed); }
  double rnd(double a, double b) { return random_.real(a, b); }   // in [a, b)
  int32_t rand(int32_t a, int32_t b) { return random_.integer(a, b); }  // inclusive
  TRandom& random() { return random_; }

 private:
  struct TFileEntry {
    std::string name;
    std::span<const uint8_t> bytes;
  };
  std::vector<TFileEntry> files_;
  TRandom random_;
};
