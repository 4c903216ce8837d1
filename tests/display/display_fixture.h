// The real platform opened on the test's X server, unpaced, with pictures
// made in the test and the drawn picture read back from the backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "gl_renderer.h"
#include "sdl_platform.h"
#include "sdl_renderer.h"

struct TRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TRgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline bool near(const TRgb& a, const TRgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline TRgb at(const TPixels& picture, int x, int y) {
  const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// A picture of w x h whose pixel (x, y) is colour(x, y), opaque unless alpha says otherwise.
inline TPixels makePixels(int w, int h, const std::function<TRgb(int, int)>& colour,
                          const std::function<int(int, int)>& alpha = {}) {
  TPixels pixels;
  pixels.width = w;
  pixels.height = h;
  pixels.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const TRgb c = colour(x, y);
      uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
      p[3] = static_cast<uint8_t>(alpha ? alpha(x, y) : 255);
    }
  }
  return pixels;
}

// The two drawing backends: OpenGL, and SDL's renderer where OpenGL 2.1
// cannot be had (its software renderer under Xvfb).
struct TBackend {
  const char* name;
  bool openGl;
  int batchQuads;  // quads per draw call
};

inline const TBackend BACKENDS[] = {{"OpenGl", true, TGlRenderer::BATCH_QUADS},
                                    {"SdlRenderer", false, TSdlRenderer::BATCH_QUADS}};

inline std::string backendName(const ::testing::TestParamInfo<TBackend>& info) {
  return info.param.name;
}

// A display as the game opens it: 1024 x 768, origin at the centre, alpha
// blending, drawn by the backend the test is run for.
class TDisplayTest : public ::testing::TestWithParam<TBackend> {
 protected:
  TDisplayTest() : p(TSdlOptions{.paced = false, .openGl = GetParam().openGl}) {}

  void SetUp() override {
    ASSERT_NO_THROW(p.openDisplay(1024, 768, 32, 60)) << "needs an X server (run under xvfb-run)";
    ASSERT_EQ(p.drawsWithOpenGl(), GetParam().openGl);
    p.setDefaultPictureFlags(PICTURE_MIPMAPPED);
    p.setOrigin(512, 384);
    p.setBlend(BLEND_ALPHA);
  }

  TSdlPlatform p;
};
