// The drawing backend on SDL's own renderer, for where OpenGL 2.1 cannot be
// had: Direct3D on Windows, SDL's software renderer elsewhere. The same
// picture as the OpenGL backend as far as SDL's renderer allows: quads
// batched into SDL_RenderGeometry calls into a target texture of the
// display's size, which show() puts on the window with nearest scaling.
//
// SDL's renderer has no mipmaps, so each mipmapped atlas becomes one texture
// holding its level 0 and, beside it, the shrunk copies the atlas's halving
// makes; a quad samples the copy its shrink calls for. One texture per atlas
// keeps a frame's far and near sprites in one batch.
//
// Owned by TSdlPlatform; every call comes from the game's thread.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <vector>

#include "renderer.h"

class TSdlRenderer : public TRenderer {
 public:
  // Quads per SDL_RenderGeometry call: bounds the index array, as the
  // OpenGL backend's index buffer is bounded.
  static constexpr int BATCH_QUADS = 1 << 18;

  TSdlRenderer();
  ~TSdlRenderer() override;
  TSdlRenderer(const TSdlRenderer&) = delete;
  TSdlRenderer& operator=(const TSdlRenderer&) = delete;

  TAtlas& atlas(int kind) override;
  // Makes SDL's renderer (Direct3D first on Windows, the software one
  // elsewhere) and the target texture. Throws TPlatformError when SDL has
  // no renderer that draws into textures.
  void open(int pictureW, int pictureH) override;
  void close() override;  // frees SDL's renderer and textures; the atlases stay

  void clear(uint8_t r, uint8_t g, uint8_t b) override;
  void setAlphaBlend(bool on) override;
  void quad(int kind, float x0, float y0, float x1, float y1, const TCellRect& cell,
            uint32_t colour) override;
  void fill(float x0, float y0, float x1, float y1, uint32_t colour) override;
  void flush() override;
  void show(int drawableW, int drawableH, int x, int y, int w, int h) override;
  TPixels readPicture() override;
  int drawCallsLastFrame() const override { return lastFrameDrawCalls_; }

  // The window (one without an OpenGL context) through SDL's renderer.
  void drawableSize(int& w, int& h) const override;
  bool setSwapInterval(int interval) override;
  void finish() override;
  void present() override;

  // How shrunk a quad of `cell` drawn `w` x `h` pixels is, and which level
  // of a mipmapped atlas it samples: the copy whose texels come nearest to
  // one per pixel.
  static float texelsPerPixel(const TCellRect& cell, float w, float h);
  static int levelFor(float texelsPerPixel);

 private:
  struct TAtlasTexture;
  void changeBatch(int kind, bool smooth);
  void upload(TAtlasTexture& texture, int kind);
  void toPicture();  // draws from here on go into the picture
  // One axis of a quad: pixels from .. to, texture coordinates tFrom .. tTo.
  struct TPiece {
    float from, to, tFrom, tTo;
  };
  // Cuts one axis of a quad to 0 .. limit into `pieces`, returns how many:
  // one cut straight through when texels is 0, else up to three along the
  // texture's texels (texels across the texture on this axis).
  static int clip(float from, float to, float tFrom, float tTo, float limit, TPiece* pieces,
                  float texels);
  static TPiece inward(TPiece piece, float texels);  // see there
  void emit(const TPiece& x, const TPiece& y, SDL_Color tint);
  void put(TAtlasTexture& texture, int level, float x0, float y0, float x1, float y1,
           const TCellRect& cell, uint32_t colour);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  bool onPicture_ = false;  // the picture is SDL's render target
  int pictureW_ = 0, pictureH_ = 0;
  int maxTextureW_ = 0, maxTextureH_ = 0;  // 0: no limit
  bool snap_ = false;  // quads go to SDL with whole-pixel corners (its software renderer)
  std::array<std::unique_ptr<TAtlasTexture>, KINDS> atlases_;
  std::vector<SDL_Vertex> vertices_;  // four per quad
  std::vector<int> indices_;          // six per quad, for the largest batch yet
  int kind_ = -1;
  bool smooth_ = false;  // the batch samples linearly
  bool alphaBlend_ = false;
  int drawCalls_ = 0, lastFrameDrawCalls_ = 0;
};
