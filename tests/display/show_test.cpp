// Putting the picture on the window: the renderer's show() against the
// general sharp scaling shader (setPlainShowing), every window pixel read
// back before the swap, on windows from smaller than the picture to larger
// than 4K, letterboxed either way, on an X server of 4096 x 3072 of its own
// (own_screen.sh).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "busy_picture.h"
#include "gl_functions.h"
#include "gl_renderer.h"
#include "sdl_input.h"

namespace {

constexpr int PICTURE_W = 1024, PICTURE_H = 768;

// A window of w x h with its own context and renderer, the busy picture drawn.
class TShowWindow {
 public:
  TShowWindow(int w, int h) : w_(w), h_(h) {
    window_ = SDL_CreateWindow("show", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (!window_) return;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    loadGlFunctions();
    const TPixels picture = busyPicture(PICTURE_W, PICTURE_H, 20261214);
    const TCellRect cell = renderer_.atlas(0).add(picture, 0, 0, PICTURE_W, PICTURE_H, "busy");
    renderer_.open(PICTURE_W, PICTURE_H);
    renderer_.quad(0, 0, 0, PICTURE_W, PICTURE_H, cell, 0xffffffff);
    renderer_.flush();
  }
  ~TShowWindow() {
    if (context_) renderer_.close();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }
  TShowWindow(const TShowWindow&) = delete;
  TShowWindow& operator=(const TShowWindow&) = delete;

  bool ready() const {
    int w = 0, h = 0;
    if (context_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w == w_ && h == h_;
  }
  TGlRenderer& renderer() { return renderer_; }
  TLetterbox box() const { return TLetterbox::fit(PICTURE_W, PICTURE_H, w_, h_); }

  // The window's pixels (RGBA, rows from the bottom) as show() leaves them.
  std::vector<uint8_t> shown(bool plain) {
    renderer_.setPlainShowing(plain);
    const TLetterbox b = box();
    renderer_.show(w_, h_, b.x, b.y, b.w, b.h);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(w_) * h_ * 4);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

 private:
  int w_, h_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  TGlRenderer renderer_;
};

// Every window pixel's colour (RGBA, rows from the bottom) the same in both.
void expectSameWindow(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int w,
                      int h) {
  int differ = 0;
  std::ostringstream first;
  for (size_t i = 0; i < want.size(); i += 4) {
    if (std::equal(&want[i], &want[i] + 3, &got[i])) continue;
    if (++differ <= 4) {
      const size_t pixel = i / 4;
      first << " (" << pixel % w << ", " << h - 1 - pixel / w << ")";
    }
  }
  EXPECT_EQ(differ, 0) << "window pixels differ, the first at" << first.str();
}

class ShowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(ShowTest, EveryWindowPixelIsTheGeneralShaders) {
  struct TCase {
    int w, h;
    bool onCpu;  // enlarged on the CPU on Mesa's software driver
  };
  const TCase cases[] = {
      {1920, 1080, true}, {2560, 1440, true}, {3840, 2160, true},  {1280, 1024, true},
      {1600, 900, true},  {1028, 771, true},  {4096, 3072, true},  // enlarged 4 times, the most
      {1366, 768, false}, {1024, 768, false},                      // one to one: a copy
      {800, 600, false},  {1280, 720, false}, {1023, 767, false},  // shrunk
      {1280, 800, false}, {1025, 769, false}, {2560, 1600, false}, {4096, 3071, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TShowWindow window(c.w, c.h);
    ASSERT_TRUE(window.ready()) << "no window of that size (run through own_screen.sh 4096x3072): "
                                << SDL_GetError();
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (name && std::string(name).find("llvmpipe") != std::string::npos) {
      const TLetterbox box = window.box();
      EXPECT_EQ(window.renderer().enlargesOnCpu(box.w, box.h), c.onCpu);
    }
    const std::vector<uint8_t> plain = window.shown(true), fast = window.shown(false);
    expectSameWindow(fast, plain, c.w, c.h);
  }
}

TEST_F(ShowTest, AtOnePicturePixelToOneWindowPixelThePictureIsCopiedAsItIs) {
  for (const int w : {1024, 1366}) {  // the window the picture's size, and wider: bars at the sides
    SCOPED_TRACE(std::to_string(w) + " x 768");
    TShowWindow window(w, 768);
    ASSERT_TRUE(window.ready()) << SDL_GetError();
    const TPixels picture = window.renderer().readPicture();
    const TLetterbox box = window.box();
    // The picture where the box is, black bars beside it; rows from the bottom.
    std::vector<uint8_t> want(static_cast<size_t>(w) * 768 * 4, 0);
    for (int y = 0; y < 768; ++y) {
      std::copy_n(&picture.rgba[static_cast<size_t>(y) * PICTURE_W * 4], PICTURE_W * 4,
                  &want[(static_cast<size_t>(767 - y) * w + box.x) * 4]);
    }
    expectSameWindow(window.shown(false), want, w, 768);
  }
}

}  // namespace
