// The real platform: window, OpenGL context or SDL's renderer, drawing state,
// input, clock, sound calls.
#include "sdl_platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gl_renderer.h"
#include "sdl_memory.h"
#include "sdl_renderer.h"
#include "sdl_xlib_errors.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

constexpr int PROBE_FRAMES = 8;             // swaps timed to see whether vsync really waits
constexpr int64_t FRAME_NS = 16'666'667;    // one frame at 60 Hz
constexpr int64_t TOO_SOON_NS = 12'000'000;  // a vertical-blank swap this quick did not wait
constexpr int64_t TOO_SOON_LIMIT = 30;       // in a row: vsync is not working after all

uint8_t toByte(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

bool isSet(const char* name) {
  const char* value = SDL_getenv(name);
  return value && *value;
}

// Starts SDL's video. Unless SDL_VIDEODRIVER names a driver, only one that
// shows something will do: SDL would otherwise fall back to its offscreen
// driver, and the game would run unseen, for ever.
void startVideo() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and kill work as usual
  const bool chosen = isSet("SDL_VIDEODRIVER");
#if defined(__unix__) && !defined(__APPLE__)
  if (!chosen && !isSet("WAYLAND_DISPLAY")) {
    if (!isSet("DISPLAY")) {
      throw TPlatformError("no display to show on (DISPLAY and WAYLAND_DISPLAY are not set)");
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // not Wayland's noisy attempt to connect
  }
#endif
  exitWhenDisplayLost();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::string error = SDL_GetError();
    if (isSet("DISPLAY")) error += std::string(" (DISPLAY is ") + SDL_getenv("DISPLAY") + ")";
    throw TPlatformError(error);
  }
  noteDisplayConnections();
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw TPlatformError("no display to show on (SDL found only its " + driver + " driver)");
  }
}

}  // namespace

TSdlPlatform::TSdlPlatform(TSdlOptions options)
    : options_(options), renderer_(std::make_unique<TGlRenderer>()) {
  updateColour();
}

TSdlPlatform::~TSdlPlatform() { shutDown(); }

void TSdlPlatform::startUp() {
  try {
    startVideoOnce();
  } catch (const TPlatformError& error) {
    throw TPlatformError(std::string("cannot open the display: ") + error.what());
  }
  audioWanted_ = true;
  // The audio opens with the display, so that a program that cannot show
  // anything stops with its one message and no word about sound.
  if (window_) audio_.open();
}

void TSdlPlatform::startVideoOnce() {
  if (videoStarted_) return;
  startVideo();
  videoStarted_ = true;
  TInputState::watchSystemEvents();
  trace_.mark("video");
}

void TSdlPlatform::shutDown() {
  closeDisplay();
  audio_.close();
}

void TSdlPlatform::closeRenderer() {
  if (context_) SDL_GL_MakeCurrent(window_, context_);
  renderer_->close();
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
}

void TSdlPlatform::closeDisplay() {
  closeRenderer();
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
}

void TSdlPlatform::setAppTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

bool TSdlPlatform::openDisplay(int width, int height, int, int) {
  if (window_) return true;
  pictureW_ = width;
  pictureH_ = height;
  try {
    startVideoOnce();
    requireRoomForDisplay();
    decodeAhead();
    openWindow();
  } catch (const TPlatformError& error) {
    closeDisplay();
    pictureW_ = pictureH_ = 0;
    throw TPlatformError(std::string("cannot open the display: ") + error.what());
  }
  colour_[0] = colour_[1] = colour_[2] = 255;
  alpha_ = 1;
  updateColour();
  if (pointerHidden_) SDL_ShowCursor(SDL_DISABLE);
  input_.reset();
  // Where the mouse is now: SDL's own idea of it waits for the first event,
  // and (0, 0) would scroll the camera until the mouse moved.
  int x = 0, y = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&x, &y);
  SDL_GetWindowPosition(window_, &windowX, &windowY);
  input_.setPointer(x - windowX, y - windowY);
  vsync_ = options_.paced && probeVsync();
  if (!vsync_) renderer_->setSwapInterval(0);
  pacer_.restart();
  lastSwapNs_ = steadyNs();
  if (audioWanted_) audio_.open();
  trace_.mark("display");
  return true;
}

void TSdlPlatform::openWindow() {
  // OpenGL first: it is the backend measured and tested pixel-exact. Where
  // 2.1 cannot be had (an old driver, a remote or virtual machine's), SDL's
  // own renderer draws the same picture as far as it can, without a word.
  std::string whyNotGl = "OpenGL was not asked for";
  if (options_.openGl) {
    window_ = createWindow(SDL_WINDOW_OPENGL);
    trace_.mark("window");
    try {
      openGl();
      return;
    } catch (const TPlatformError& error) {
      whyNotGl = error.what();
    }
    closeRenderer();
    SDL_DestroyWindow(window_);
  }
  // A window of its own: Direct3D and SDL's software renderer want one that
  // OpenGL has not claimed.
  window_ = createWindow(0);
  trace_.mark("window");
  openSdlRenderer(whyNotGl);
}

SDL_Window* TSdlPlatform::createWindow(Uint32 flags) {
  // A plain 2.1 request gets the newest version that still runs 2.1 programs.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  flags |= SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Made as large as the desktop and where it is, so that the whole screen
  // is covered even where no window manager makes the window full screen.
  SDL_Rect desktop{0, 0, pictureW_, pictureH_};
  SDL_GetDisplayBounds(0, &desktop);
  SDL_Window* window =
      SDL_CreateWindow(title_.c_str(), desktop.x, desktop.y, desktop.w, desktop.h, flags);
  if (!window) throw TPlatformError(std::string("no window: ") + SDL_GetError());
  return window;
}

// The atlases made so far go to the next backend: pictures load before the
// display opens, and their cells keep their places.
template <typename TNext>
void TSdlPlatform::switchRenderer() {
  if (dynamic_cast<TNext*>(renderer_.get())) return;
  auto next = std::make_unique<TNext>();
  for (int kind = 0; kind < TRenderer::KINDS; ++kind) {
    next->atlas(kind) = std::move(renderer_->atlas(kind));
  }
  renderer_ = std::move(next);
}

void TSdlPlatform::openGl() {
  switchRenderer<TGlRenderer>();
  renderer_->setWindow(window_);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) throw TPlatformError(std::string("no OpenGL context: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    throw TPlatformError(std::string("no OpenGL context: ") + SDL_GetError());
  }
  loadGlFunctions();
  renderer_->open(pictureW_, pictureH_);
}

void TSdlPlatform::openSdlRenderer(const std::string& whyNotGl) {
  switchRenderer<TSdlRenderer>();
  renderer_->setWindow(window_);
  try {
    renderer_->open(pictureW_, pictureH_);
  } catch (const TPlatformError& error) {
    throw TPlatformError(whyNotGl + "; " + error.what());
  }
}

bool TSdlPlatform::probeVsync() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  if (mode.refresh_rate < 59 || mode.refresh_rate > 61) return false;
  if (!renderer_->setSwapInterval(1)) return false;
  // Some drivers take the setting and never wait: time a few swaps.
  int64_t first = 0;
  for (int i = 0; i < PROBE_FRAMES; ++i) {
    showPicture();  // the picture as the display opened it: black
    renderer_->present();
    renderer_->finish();
    if (i == 1) first = steadyNs();
  }
  const int64_t average = (steadyNs() - first) / (PROBE_FRAMES - 2);
  return average > FRAME_NS * 7 / 8 && average < FRAME_NS * 9 / 8;
}

void TSdlPlatform::showPicture() {
  int drawableW = 0, drawableH = 0;
  renderer_->drawableSize(drawableW, drawableH);
  const TLetterbox box = TLetterbox::fit(pictureW_, pictureH_, drawableW, drawableH);
  renderer_->show(drawableW, drawableH, box.x, box.y, box.w, box.h);
}

void TSdlPlatform::present() {
  if (window_) {
    showPicture();
    if (options_.paced && !vsync_) {
      // Drawn to the end before the wait, so that the swap after it only hands
      // the frame over and frames leave as evenly as the clock allows.
      renderer_->finish();
      pacer_.waitForNextFrame();
    }
    renderer_->present();
    if (options_.paced && !vsync_) pacer_.frameShown();
    trace_.present();
    if (vsync_) {
      // A desktop can turn vsync off behind our back; then fall back to the clock.
      const int64_t now = steadyNs();
      shortSwaps_ = now - lastSwapNs_ < TOO_SOON_NS ? shortSwaps_ + 1 : 0;
      lastSwapNs_ = now;
      if (shortSwaps_ >= TOO_SOON_LIMIT) {
        vsync_ = false;
        renderer_->setSwapInterval(0);
        pacer_.restart();
      }
    }
  }
  pumpEvents();
}

void TSdlPlatform::pumpEvents() {
  if (!videoStarted_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) input_.handle(event);
}

void TSdlPlatform::updateColour() {
  // Alpha is clamped to 0..1 here, once, rather than per sprite; NaN counts as 0.
  // Without blending it has nothing to weigh: pixels replace what was there.
  const float alpha = !alphaBlend_ ? 1.0f : alpha_ > 0 ? (alpha_ < 1 ? alpha_ : 1.0f) : 0.0f;
  const auto a = static_cast<uint8_t>(std::lround(alpha * 255.0f));
  packedColour_ = packColour(colour_[0], colour_[1], colour_[2], a);
  invisible_ = alphaBlend_ && a == 0;
}

void TSdlPlatform::setBlend(int mode) {
  alphaBlend_ = mode == BLEND_ALPHA;
  renderer_->setAlphaBlend(alphaBlend_);
  updateColour();
}

void TSdlPlatform::setClearColour(int r, int g, int b) {
  clear_[0] = toByte(r);
  clear_[1] = toByte(g);
  clear_[2] = toByte(b);
}

void TSdlPlatform::clearFrame() { renderer_->clear(clear_[0], clear_[1], clear_[2]); }

void TSdlPlatform::setColour(int r, int g, int b) {
  colour_[0] = toByte(r);
  colour_[1] = toByte(g);
  colour_[2] = toByte(b);
  updateColour();
}

void TSdlPlatform::setAlpha(float alpha) {
  alpha_ = alpha;
  updateColour();
}

void TSdlPlatform::fillRect(float x, float y, float w, float h) {
  if (invisible_) return;
  // Scaled about its top-left corner, like a cell about its handle point.
  const float left = originX_ + x, top = originY_ + y;
  renderer_->fill(left, top, left + w * scaleX_, top + h * scaleY_, packedColour_);
}

void TSdlPlatform::drawCell(const TImage* image, float x, float y, int cell) {
  if (invisible_ || !image) return;
  const uint32_t id = image->backendId;
  if (id == 0 || id > sheets_.size()) return;
  const TSheetCells& sheet = sheets_[id - 1];
  if (cell < 0 || cell >= static_cast<int>(sheet.cells.size())) return;
  const TCellRect& rect = sheet.cells[static_cast<size_t>(cell)];
  const float left = originX_ + x - image->handleX * scaleX_;
  const float top = originY_ + y - image->handleY * scaleY_;
  const float right = left + rect.w * scaleX_, bottom = top + rect.h * scaleY_;
  // A sprite wholly outside the picture colours no pixel: it need not reach the driver.
  if (std::max(left, right) <= 0 || std::min(left, right) >= static_cast<float>(pictureW_) ||
      std::max(top, bottom) <= 0 || std::min(top, bottom) >= static_cast<float>(pictureH_)) {
    return;
  }
  if (rect.clear && alphaBlend_) return;
  renderer_->quad(sheet.kind, left, top, right, bottom, rect, packedColour_);
}

void TSdlPlatform::setPlainDrawing(bool plain) {
  if (auto* gl = dynamic_cast<TGlRenderer*>(renderer_.get())) gl->setPlainDrawing(plain);
}

TImage* TSdlPlatform::addSheet(const std::string& name, const TPixels& pixels, int cellW,
                               int cellH, int firstCell, int cellCount) {
  std::unique_ptr<TImage> image =
      newSheet(name, pictureFlags_, pixels, cellW, cellH, firstCell, cellCount);
  TSheetCells sheet;
  sheet.kind = pictureFlags_ & (PICTURE_MIPMAPPED | PICTURE_FILTERED);
  TAtlas& atlas = renderer_->atlas(sheet.kind);
  for (int cell = 0; cell < image->cellCount; ++cell) {
    sheet.cells.push_back(atlas.add(pixels, image->cellLeft(cell), image->cellTop(cell),
                                    image->cellW, image->cellH, name));
  }
  sheets_.push_back(std::move(sheet));
  image->backendId = static_cast<uint32_t>(sheets_.size());
  images_.push_back(std::move(image));
  return images_.back().get();
}

void TSdlPlatform::decodeAhead() {
  std::vector<TPrefetch::TFile> files;
  for (const std::string& name : registeredFiles()) {
    const std::string path = EMBEDDED_PREFIX + name;
    files.push_back({path, openFile(path)});
  }
  prefetch_.start(files);
}

TImage* TSdlPlatform::loadPicture(const std::string& path) { return loadSheet(path, 0, 0, 0, 1); }

TImage* TSdlPlatform::loadSheet(const std::string& path, int cellW, int cellH, int firstCell,
                                int cellCount) {
  const std::span<const uint8_t> bytes = openFile(path);
  TPixels pixels;
  if (!prefetch_.takePicture(path, bytes, pixels)) pixels = decodePng(bytes, path);
  TImage* image = addSheet(path, pixels, cellW, cellH, firstCell, cellCount);
  trace_.mark("picture", path.c_str());
  return image;
}

TSound* TSdlPlatform::loadSound(const std::string& path, bool loop) {
  auto sound = std::make_unique<TSound>();
  sound->name = path;
  sound->loop = loop;
  const std::span<const uint8_t> bytes = openFile(path);
  if (!prefetch_.takeSound(path, bytes, *sound)) decodeOgg(bytes, *sound);
  trace_.mark("sound", path.c_str());
  sounds_.push_back(std::move(sound));
  return sounds_.back().get();
}

void TSdlPlatform::hidePointer() {
  pointerHidden_ = true;
  if (window_) SDL_ShowCursor(SDL_DISABLE);
}

TLetterbox TSdlPlatform::windowLetterbox() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return TLetterbox::fit(pictureW_, pictureH_, w, h);
}

int TSdlPlatform::pointerX() { return windowLetterbox().pictureX(input_.windowX(), pictureW_); }

int TSdlPlatform::pointerY() { return windowLetterbox().pictureY(input_.windowY(), pictureH_); }

int32_t TSdlPlatform::millisecs() {
#ifdef _WIN32
  const uint32_t ms = GetTickCount();
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                        static_cast<uint64_t>(now.tv_nsec) / 1'000'000u);
#endif
  return static_cast<int32_t>(ms);
}
