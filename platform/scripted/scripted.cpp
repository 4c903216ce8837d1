// The scripted platform: manual clock, scripted input, recorded calls.
#include "scripted.h"

#include <algorithm>

TScriptedPlatform::TScriptedPlatform() = default;

void TScriptedPlatform::holdKey(int key, bool held) {
  // A key going down while it is not already held adds one hit, so holding it twice in a row
  // counts once and releasing it counts nothing. Hits stay in hits_ until keyHits reads them,
  // together with any taps from pressKey.
  if (held && !held_.count(key)) hits_[key] += 1;  // a key going down counts a hit
  if (held) {
    held_.insert(key);
  } else {
    held_.erase(key);
  }
}

// Copies the recorded calls of one operation, in the order they were made. The result is empty
// whenever record was off, because note keeps nothing then.
std::vector<TCall> TScriptedPlatform::callsOf(TOp op) const {
  std::vector<TCall> out;
  for (const auto& call : calls) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

// A linear search in load order that returns the first image whose name matches. When a path was
// loaded twice, the earlier image wins; when none matches, the result is null.
const TImage* TScriptedPlatform::imageNamed(const std::string& path) const {
  for (const auto& image : images_) {
    if (image->name == path) return image.get();
  }
  return nullptr;
}

const TSound* TScriptedPlatform::soundNamed(const std::string& path) const {
  for (const auto& sound : sounds_) {
    if (sound->name == path) return sound.get();
  }
  return nullptr;
}

void TScriptedPlatform::setAppTitle(const std::string& title) {
  appTitle = title;
  note({.op = TOp::SetAppTitle, .text = title});
}

// Always succeeds. The refresh rate is kept only in the record, as a float in a. The drawing
// colour and alpha are reset to opaque white, whatever the game set before.
bool TScriptedPlatform::openDisplay(int width, int height, int depth, int hz) {
  note({.op = TOp::OpenDisplay, .a = static_cast<float>(hz), .i = width, .j = height, .k = depth});
  width_ = width;
  height_ = height;
  colour[0] = colour[1] = colour[2] = 255;
  alpha = 1;
  return true;
}

void TScriptedPlatform::present() {
  ++frames;
  note({.op = TOp::Present, .i = frames});
  // frames has already been counted, so (frames - 1) % 3 walks 0, 1, 2. The first present adds 16
  // ms and the next two add 17 each, which makes 50 ms every three frames and 1000 ms every 60.
  if (pacedClock) clock += FRAME_MS[(frames - 1) % 3];
  // The hook runs after the present is recorded and the clock has moved. Input it sets is
  // therefore what the game sees on the next frame.
  if (onPresent) onPresent(*this, frames);
}

void TScriptedPlatform::setDefaultPictureFlags(int flags) {
  pictureFlags = flags;
  note({.op = TOp::SetPictureFlags, .i = flags});
}

void TScriptedPlatform::setOrigin(float x, float y) {
  originX = x;
  originY = y;
  note({.op = TOp::SetOrigin, .a = x, .b = y});
}

void TScriptedPlatform::setBlend(int mode) {
  blend = mode;
  note({.op = TOp::SetBlend, .i = mode});
}

void TScriptedPlatform::setClearColour(int r, int g, int b) {
  clearColour[0] = r;
  clearColour[1] = g;
  clearColour[2] = b;
  note({.op = TOp::SetClearColour, .i = r, .j = g, .k = b});
}

void TScriptedPlatform::clearFrame() { note({.op = TOp::ClearFrame}); }

void TScriptedPlatform::setColour(int r, int g, int b) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  note({.op = TOp::SetColour, .i = r, .j = g, .k = b});
}

void TScriptedPlatform::setAlpha(float a) {
  alpha = a;
  note({.op = TOp::SetAlpha, .a = a});
}

void TScriptedPlatform::setScale(float sx, float sy) {
  scaleX = sx;
  scaleY = sy;
  // The two calls made for every object drawn: no record built when none is kept.
  if (record) note({.op = TOp::SetScale, .a = sx, .b = sy});
}

void TScriptedPlatform::fillRect(float x, float y, float w, float h) {
  note({.op = TOp::FillRect, .a = x, .b = y, .c = w, .d = h});
}

void TScriptedPlatform::drawCell(const TImage* image, float x, float y, int cell) {
  if (record) note({.op = TOp::DrawCell, .a = x, .b = y, .i = cell, .image = image});
}

TImage* TScriptedPlatform::loadPicture(const std::string& path) {
  note({.op = TOp::LoadPicture, .text = path});
  // A cell width of 0 keeps loadSheet from noting LoadSheet, so a picture appears in the record
  // only as LoadPicture. It becomes one cell, starting at cell 0.
  return loadSheet(path, 0, 0, 0, 1);
}

TImage* TScriptedPlatform::loadSheet(const std::string& path, int cellW, int cellH,
                                     int firstCell, int cellCount) {
  if (cellW > 0) {
    note({.op = TOp::LoadSheet, .i = cellW, .j = cellH, .k = cellCount, .text = path});
  }
  std::unique_ptr<TImage> image = newSheet(path, pictureFlags, decodePng(openFile(path), path),
                                           cellW, cellH, firstCell, cellCount);
  // The id is the image's 1-based position in images_, so the first image gets 1. A deque of
  // unique_ptr keeps every returned pointer valid while more images load.
  image->backendId = static_cast<uint32_t>(images_.size() + 1);
  images_.push_back(std::move(image));
  return images_.back().get();
}

TSound* TScriptedPlatform::loadSound(const std::string& path, bool loop) {
  note({.op = TOp::LoadSound, .i = loop ? 1 : 0, .text = path});
  auto sound = std::make_unique<TSound>();
  sound->name = path;
  sound->loop = loop;
  // This runs before the sound is stored. If openFile throws, sounds_ keeps nothing for that path.
  openFile(path);  // an unknown name is an error, as on the real platform
  sounds_.push_back(std::move(sound));
  return sounds_.back().get();
}

TChannel TScriptedPlatform::playSound(TSound* sound) {
  // playSound and reserveChannel draw from one counter that starts at 1, so channels are never
  // reused. Each new channel is listed in channelVolume at 1.0.
  TChannel channel = nextChannel_++;
  channelVolume[channel] = 1.0f;
  note({.op = TOp::PlaySound, .i = channel, .sound = sound});
  return channel;
}

// Only recorded: the channel's entry in channelVolume stays as it was.
void TScriptedPlatform::playSoundOn(TSound* sound, TChannel channel) {
  note({.op = TOp::PlaySoundOn, .i = channel, .sound = sound});
}

TChannel TScriptedPlatform::reserveChannel() {
  TChannel channel = nextChannel_++;
  channelVolume[channel] = 1.0f;
  note({.op = TOp::ReserveChannel, .i = channel});
  return channel;
}

void TScriptedPlatform::setChannelVolume(TChannel channel, float volume) {
  // This adds an entry even for a channel that was never handed out.
  channelVolume[channel] = volume;
  note({.op = TOp::SetChannelVolume, .a = volume, .i = channel});
}

void TScriptedPlatform::hidePointer() {
  pointerHidden = true;
  note({.op = TOp::HidePointer});
}

bool TScriptedPlatform::keyHeld(int key) {
  bool held = held_.count(key) > 0;
  note({.op = TOp::KeyHeld, .i = key, .j = held});
  return held;
}

// Reading consumes the count. For example, pressKey(k, 2) followed by holdKey(k, true) makes this
// return 3, and a second call before any new input returns 0.
int TScriptedPlatform::keyHits(int key) {
  auto found = hits_.find(key);
  int count = found == hits_.end() ? 0 : found->second;
  if (found != hits_.end()) hits_.erase(found);
  note({.op = TOp::KeyHits, .i = key, .j = count});
  return count;
}

bool TScriptedPlatform::leftButtonHeld() {
  note({.op = TOp::LeftButtonHeld, .j = leftButton_});
  return leftButton_;
}

int TScriptedPlatform::pointerX() {
  note({.op = TOp::PointerX, .j = pointerX_});
  return pointerX_;
}

int TScriptedPlatform::pointerY() {
  note({.op = TOp::PointerY, .j = pointerY_});
  return pointerY_;
}

int32_t TScriptedPlatform::millisecs() {
  // The unsigned clock is narrowed to int32_t. It starts at 1000000, which leaves room for long
  // simulated sessions before the value turns negative.
  auto now = static_cast<int32_t>(clock);
  note({.op = TOp::Millisecs, .j = now});
  return now;
}
