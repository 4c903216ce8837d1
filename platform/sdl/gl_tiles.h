// Which parts of the picture a batch's enlarged quads can change.
//
// A software driver shades every pixel a quad covers, and in a meadow grown
// thick the large near plants cover the picture several times over with
// texels that are mostly clear. The picture is cut into TILE-pixel squares;
// for each square the quads that can put an opaque texel in it are listed,
// nearest first, down to the nearest quad whose opaque texels cover the whole
// square: what lies behind that one cannot show there. The renderer then
// draws each run of squares with the same list under a scissor, with the
// quads' own corners, so every pixel drawn is the pixel the whole quad gives.
//
// Which texels a square shows is worked out from the quad's corners with one
// texel of slack on every side, so that the driver's own rounding can never
// put a texel in a square that this says is clear, nor a clear texel in a
// square this says is covered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One corner of a queued quad: 16 bytes.
struct TVertex {
  float x, y;        // picture pixels from the top-left corner
  uint16_t u, v;     // atlas texels
  uint32_t colour;   // r, g, b, a bytes in memory order; straight (not premultiplied)
};

// Appends the corners of queued quad `quad`'s two triangles (0 1 2, 0 2 3).
// Every way of drawing a quad uses these same triangles: they decide which
// pixels it covers and the texel each one shows.
inline void appendQuadCorners(std::vector<uint32_t>& corners, uint32_t quad) {
  const uint32_t first = quad * 4;
  corners.insert(corners.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// The atlas's texels that are opaque and those that are not clear, a bit each.
class TTexelMask {
 public:
  void build(const std::vector<uint8_t>& rgba, int width, int height);
  // Over the texels from (x0, y0) to (x1, y1), both corners included, those
  // outside the atlas left out.
  bool anyInk(int x0, int y0, int x1, int y1) const { return test(ink_, false, x0, y0, x1, y1); }
  bool allOpaque(int x0, int y0, int x1, int y1) const {
    return test(opaque_, true, x0, y0, x1, y1);
  }
  // Texels x0 .. x0 + 63 of row y, a bit each from the lowest: whether inked
  // (opaque); none outside the atlas is.
  uint64_t inkFrom(int x0, int y) const { return rowFrom(ink_, x0, y); }
  uint64_t opaqueFrom(int x0, int y) const { return rowFrom(opaque_, x0, y); }

 private:
  uint64_t rowFrom(const std::vector<uint64_t>& bits, int x0, int y) const;
  // Whether every bit (or any bit) in the rectangle is set; none outside the atlas is.
  bool test(const std::vector<uint64_t>& bits, bool every, int x0, int y0, int x1, int y1) const;
  int width_ = 0, height_ = 0;
  int words_ = 0;  // per row
  std::vector<uint64_t> opaque_, ink_;
};

// A rectangle of the picture (pixels, rows from the top) and the stretch of
// a corner list drawn under it.
struct TTileRun {
  int x, y, w, h;
  int first, count;  // corners
};

class TTileCover {
 public:
  static constexpr int TILE = 16;  // pixels, at most 64: a row of a square is one word
  static constexpr int BLOCK = 16;  // squares on a side of the largest run
  static constexpr int64_t RUN_COST = 8192;  // a draw call, in pixels drawn once

  // A new batch over a picture of this size.
  void start(int pictureW, int pictureH);
  // A quad whose texels come out as they are in the atlas, each on whole
  // pixels (enlarged, sampled nearest, at full tint), offered nearest first.
  void addOpaque(int quad, const TVertex* corners, const TTexelMask& mask);
  // Whether every square the quad touches is covered by a nearer quad
  // offered to addOpaque: then nothing of it can show.
  bool hidden(int quad, const TVertex* corners) const;
  // The quads that can show in square (tx, ty), nearest first.
  const std::vector<int>& quadsIn(int tx, int ty) const {
    return quads_[static_cast<size_t>(ty) * tilesX_ + tx];
  }
  // The offered quads' corner lists, square by square, nearest first;
  // neighbouring squares in a row with the same quads share one run.
  void runs(std::vector<uint32_t>& corners, std::vector<TTileRun>& runs) const;

 private:
  // A run of a quad's pixels on one axis that are alike: the texels their
  // centres may fall on (two near a texel's edge), and whether they are
  // surely inside the quad.
  struct TPixels {
    int first, last;
    int lo, hi;
    bool inside;
    bool sameTexels(const TPixels& o) const { return lo == o.lo && hi == o.hi && inside == o.inside; }
  };
  // The pixels first..last of a quad spanning a..b, texels t0..t1 at those edges.
  // Plans the runs of the block of size x size squares from square (tx, ty):
  // appends them with their quads, and gives their cost.
  // The block's quads are left in scratch_[depth]; run r's quads in lists_[r].
  int64_t plan(int tx, int ty, int size, int depth, std::vector<TTileRun>& runs) const;
  static void axis(float a, float b, int t0, int t1, int first, int last,
                   std::vector<TPixels>& runs);
  void cover(size_t tile, int quad);  // no quad further than `quad` can show in `tile`
  std::pair<uint64_t&, uint64_t> coveredBit(size_t tile);  // its word of coveredSquares_, its bit
  int tilesX_ = 0, tilesY_ = 0, pictureW_ = 0, pictureH_ = 0;
  std::vector<std::vector<int>> quads_;  // per square, nearest first
  std::vector<int> coveredBy_;           // per square: the quad that covered it all, or -1
  std::vector<uint64_t> covered_;        // per square, TILE rows: pixels under opaque texels
  std::vector<uint64_t> coveredSquares_; // a bit per square covered whole, rows of squareWords_
  int squareWords_ = 0;
  // Of the quad being offered, per square across (down): the runs of
  // columns_ (rows_) its first and last pixels are in.
  std::vector<std::pair<size_t, size_t>> columnEnds_, rowEnds_;
  std::vector<TPixels> columns_, rows_;  // of the quad being offered
  std::vector<size_t> touched_;          // squares written to since start()
  std::vector<bool> isTouched_;
  // Kept to allocate once: quads per level of planning, and per run.
  mutable std::vector<std::vector<int>> scratch_, merged_, lists_;
  mutable std::vector<bool> blockTouched_;  // per block of BLOCK x BLOCK squares
};
