// The real platform: an SDL2 window with an OpenGL context (or, where OpenGL
// 2.1 cannot be had, SDL's own renderer), 2D drawing through one sprite
// batch, polled keyboard and mouse, the millisecond clock and the sound calls
// forwarded to the mixer.
//
// The game sees a display of the size it asked for (1024 x 768); it is drawn
// offscreen and shown on the desktop's full screen scaled to fit, with bars,
// without changing the desktop's mode. The program's entry point makes one,
// calls startUp(), runs the game and then shutDown().
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <vector>

#include "audio.h"
#include "renderer.h"
#include "platform.h"
#include "sdl_input.h"
#include "sdl_pacing.h"
#include "sdl_prefetch.h"
#include "sound.h"

struct TSdlOptions {
  bool paced = true;  // false: present() never waits (benchmarks, tests)
  TFrameTrace* trace = nullptr;  // start-up and frame times, for the benchmarks' build
  bool openGl = true;  // false: SDL's renderer, as where OpenGL 2.1 cannot be had (tests)
};

class TSdlPlatform : public TPlatform {
 public:
  explicit TSdlPlatform(TSdlOptions options = {});
  ~TSdlPlatform() override;  // shuts down what is still up

  // Opens the audio output (silent when there is no device). Called once by
  // the entry point before the game starts.
  void startUp();
  // Closes the display (the desktop gets its screen back) and stops the audio.
  void shutDown();

  // --- For tests and benchmarks -------------------------------------------------
  // The picture drawn so far in this frame (or the last one), rows from the top.
  TPixels readPicture() { return renderer_->readPicture(); }
  int drawCallsLastFrame() const { return renderer_->drawCallsLastFrame(); }
  bool drawsWithOpenGl() const { return context_ != nullptr; }  // false: SDL's renderer
  // Every sprite drawn in order with blending alone: the same picture, the
  // plain way, for tests to compare with (TGlRenderer::setPlainDrawing).
  // SDL's renderer draws only that way.
  void setPlainDrawing(bool plain);
  SDL_Window* window() const { return window_; }
  // Cuts a sheet from decoded pixels, as loadSheet does after decoding.
  TImage* addSheet(const std::string& name, const TPixels& pixels, int cellW, int cellH,
                   int firstCell, int cellCount);

  // --- The platform ------------------------------------------------------------------
  void setAppTitle(const std::string& title) override;
  bool openDisplay(int width, int height, int depth, int hz) override;
  int displayWidth() const override { return pictureW_; }
  int displayHeight() const override { return pictureH_; }
  void present() override;

  void setDefaultPictureFlags(int flags) override { pictureFlags_ = flags; }
  void setOrigin(float x, float y) override {
    originX_ = x;
    originY_ = y;
  }
  void setBlend(int mode) override;
  void setClearColour(int r, int g, int b) override;
  void clearFrame() override;
  void setColour(int r, int g, int b) override;
  void setAlpha(float alpha) override;
  void setScale(float sx, float sy) override {
    scaleX_ = sx;
    scaleY_ = sy;
  }
  void fillRect(float x, float y, float w, float h) override;
  void drawCell(const TImage* image, float x, float y, int cell) override;

  TImage* loadPicture(const std::string& path) override;
  TImage* loadSheet(const std::string& path, int cellW, int cellH, int firstCell,
                    int cellCount) override;

  TSound* loadSound(const std::string& path, bool loop) override;
  TChannel playSound(TSound* sound) override { return audio_.play(sound); }
  void playSoundOn(TSound* sound, TChannel channel) override { audio_.playOn(sound, channel); }
  TChannel reserveChannel() override { return audio_.reserveChannel(); }
  void setChannelVolume(TChannel channel, float volume) override {
    audio_.setVolume(channel, volume);
  }

  void hidePointer() override;
  bool keyHeld(int key) override { return input_.keyHeld(key); }
  int keyHits(int key) override { return input_.takeKeyHits(key); }
  bool leftButtonHeld() override { return input_.leftButtonHeld(); }
  int pointerX() override;
  int pointerY() override;

  int32_t millisecs() override;

 private:
  // Where each cell of a loaded picture lies: its atlas and rectangles.
  struct TSheetCells {
    int kind = 0;
    std::vector<TCellRect> cells;
  };

  void startVideoOnce();  // SDL's video, unless it is running
  void closeDisplay();
  void openWindow();
  SDL_Window* createWindow(Uint32 flags);
  void openGl();         // the context and the OpenGL backend; throws when 2.1 cannot be had
  void openSdlRenderer(const std::string& whyNotGl);  // SDL's renderer in a window without OpenGL
  template <typename TNext>
  void switchRenderer();  // TNext draws from now on, with the atlases made so far
  void closeRenderer();
  void decodeAhead();  // starts decoding every embedded picture and sound
  bool probeVsync();
  void showPicture();  // the picture, letterboxed, into the window's back buffer
  void pumpEvents();
  void updateColour();
  TLetterbox windowLetterbox() const;

  TSdlOptions options_;
  std::string title_ = "Petalhum";
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoStarted_ = false;
  bool audioWanted_ = false;  // startUp() ran: the audio opens with the display
  bool pointerHidden_ = false;
  int pictureW_ = 0, pictureH_ = 0;
  std::unique_ptr<TRenderer> renderer_;
  bool vsync_ = false;
  TFramePacer pacer_;
  TFrameTrace& trace_ = options_.trace ? *options_.trace : TFrameTrace::none();
  int64_t lastSwapNs_ = 0;
  int64_t shortSwaps_ = 0;  // vertical-blank swaps that came far too soon

  // The drawing state: global, kept across frames until set again.
  int pictureFlags_ = 0;
  float originX_ = 0, originY_ = 0, scaleX_ = 1, scaleY_ = 1;
  uint8_t colour_[3] = {255, 255, 255};
  uint8_t clear_[3] = {0, 0, 0};
  float alpha_ = 1;
  bool alphaBlend_ = false;
  uint32_t packedColour_ = 0;  // colour and clamped alpha, as the vertices take it
  bool invisible_ = false;     // alpha blending at alpha 0: drawing leaves no trace

  std::deque<std::unique_ptr<TImage>> images_;
  std::vector<TSheetCells> sheets_;  // by TImage::backendId - 1
  std::deque<std::unique_ptr<TSound>> sounds_;
  TPrefetch prefetch_;  // the embedded files, decoded while the display opens
  TInputState input_;
  // Declared last, so that it stops before the sounds it plays are freed.
  TAudio audio_;
};
