// Which quads the picture's squares draw: what can show is kept, what lies
// wholly under nearer opaque texels or over clear texels is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "gl_tiles.h"

namespace {

constexpr int TILE = TTileCover::TILE;

// An atlas of 32 x 16 texels: the left cell (0..15) opaque all over, the
// right cell (16..31) opaque in its left half only.
TTexelMask twoCells() {
  std::vector<uint8_t> rgba(32 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) rgba[(y * 32 + x) * 4 + 3] = x < 24 ? 255 : 0;
  }
  TTexelMask mask;
  mask.build(rgba, 32, 16);
  return mask;
}

struct TQuad {
  TVertex v[4];
};

// A quad over picture pixels (x0, y0)..(x1, y1) showing texels (u0, v0)..(u1, v1).
TQuad quad(float x0, float y0, float x1, float y1, int u0, int v0, int u1, int v1) {
  const auto u = [](int t) { return static_cast<uint16_t>(t); };
  return {{{x0, y0, u(u0), u(v0), 0xffffffff},
           {x1, y0, u(u1), u(v0), 0xffffffff},
           {x1, y1, u(u1), u(v1), 0xffffffff},
           {x0, y1, u(u0), u(v1), 0xffffffff}}};
}

// Whether square (tx, ty) draws quad q.
bool listed(const TTileCover& cover, int tx, int ty, int q) {
  const std::vector<int>& quads = cover.quadsIn(tx, ty);
  return std::find(quads.begin(), quads.end(), q) != quads.end();
}

// The runs draw every square's quads, nearest first, and no pixel twice.
void expectRunsDrawTheSquares(const TTileCover& cover, int tilesX, int tilesY) {
  std::vector<uint32_t> corners;
  std::vector<TTileRun> runs;
  cover.runs(corners, runs);
  std::vector<int> runOf(static_cast<size_t>(tilesX) * tilesY, -1);
  for (size_t r = 0; r < runs.size(); ++r) {
    const TTileRun& run = runs[r];
    ASSERT_EQ(run.count % 6, 0);
    std::vector<int> quads;
    for (int c = run.first; c < run.first + run.count; c += 6) {
      quads.push_back(static_cast<int>(corners[static_cast<size_t>(c)] / 4));
    }
    EXPECT_TRUE(std::is_sorted(quads.rbegin(), quads.rend())) << "nearest first";
    for (int ty = run.y / TILE; ty * TILE < run.y + run.h; ++ty) {
      for (int tx = run.x / TILE; tx * TILE < run.x + run.w; ++tx) {
        int& owner = runOf[static_cast<size_t>(ty) * tilesX + tx];
        EXPECT_EQ(owner, -1) << "square " << tx << ", " << ty << " drawn by two runs";
        owner = static_cast<int>(r);
        for (int q : cover.quadsIn(tx, ty)) {
          EXPECT_NE(std::find(quads.begin(), quads.end(), q), quads.end())
              << "square " << tx << ", " << ty << " loses quad " << q;
        }
      }
    }
  }
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx) {
      if (!cover.quadsIn(tx, ty).empty()) {
        EXPECT_NE(runOf[static_cast<size_t>(ty) * tilesX + tx], -1) << "square " << tx << ", " << ty;
      }
    }
  }
}

TEST(TexelMask, RowsReadAWordAtATimeFromAnyTexelHoldNothingOutsideTheAtlas) {
  // 100 x 2 texels, so a row takes two words: inked where x % 3 != 0,
  // opaque where x % 5 != 0 as well.
  constexpr int W = 100, H = 2;
  std::vector<uint8_t> rgba(W * H * 4, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) rgba[(y * W + x) * 4 + 3] = x % 3 == 0 ? 0 : x % 5 == 0 ? 128 : 255;
  }
  TTexelMask mask;
  mask.build(rgba, W, H);
  for (const int y : {-1, 0, 1, 2}) {
    for (const int x0 : {-70, -64, -63, -1, 0, 1, 36, 63, 64, 65, 99, 100}) {
      const uint64_t ink = mask.inkFrom(x0, y), opaque = mask.opaqueFrom(x0, y);
      for (int k = 0; k < 64; ++k) {
        const int x = x0 + k;
        const bool in = x >= 0 && x < W && y >= 0 && y < H;
        EXPECT_EQ((ink >> k) & 1, in && x % 3 != 0 ? 1u : 0u) << "ink at " << x << ", " << y;
        EXPECT_EQ((opaque >> k) & 1, in && x % 3 != 0 && x % 5 != 0 ? 1u : 0u)
            << "opaque at " << x << ", " << y;
      }
    }
  }
}

TEST(TileCover, QuadsHiddenUnderNearerOpaqueTexelsAreLeftOut) {
  const TTexelMask mask = twoCells();
  TTileCover cover;
  cover.start(8 * TILE, 4 * TILE);
  // Far: the left cell over the whole picture. Near: the same cell over the
  // left half, then the half-opaque cell over the right half (its opaque
  // texels on the right half's left half).
  const TQuad far = quad(0, 0, 8 * TILE, 4 * TILE, 0, 0, 16, 16);
  const TQuad left = quad(0, 0, 4 * TILE, 4 * TILE, 0, 0, 16, 16);
  const TQuad right = quad(4 * TILE, 0, 8 * TILE, 4 * TILE, 16, 0, 32, 16);
  cover.addOpaque(2, right.v, mask);
  cover.addOpaque(1, left.v, mask);
  cover.addOpaque(0, far.v, mask);
  for (int ty = 0; ty < 4; ++ty) {
    for (int tx = 0; tx < 8; ++tx) {
      SCOPED_TRACE(testing::Message() << "square " << tx << ", " << ty);
      EXPECT_EQ(listed(cover, tx, ty, 1), tx < 4) << "the left half's own quad";
      EXPECT_EQ(listed(cover, tx, ty, 2), tx >= 4 && tx < 6)
          << "the right quad shows only where its texels are inked";
      EXPECT_EQ(listed(cover, tx, ty, 0), tx >= 6)
          << "the far quad shows only where nothing nearer covers it";
    }
  }
  expectRunsDrawTheSquares(cover, 8, 4);
  EXPECT_FALSE(cover.hidden(0, far.v));
  const TQuad underLeft = quad(TILE + 0.5f, TILE + 0.5f, 3 * TILE, 3 * TILE, 0, 0, 16, 16);
  EXPECT_TRUE(cover.hidden(0, underLeft.v)) << "wholly under the nearer left quad";
  EXPECT_FALSE(cover.hidden(5, underLeft.v)) << "a quad nearer than the cover is not under it";
}

TEST(TileCover, SquaresCoveredByTwoNearerQuadsTogetherHideWhatIsBehind) {
  const TTexelMask mask = twoCells();
  TTileCover cover;
  cover.start(4 * TILE, 2 * TILE);
  // Two near quads meet half way across square 1 (and leave its edges to
  // the driver's rounding: they overlap by a pixel).
  const float middle = 1.5f * TILE;
  const TQuad a = quad(0, 0, middle + 1, 2 * TILE, 0, 0, 16, 16);
  const TQuad b = quad(middle - 1, 0, 4 * TILE, 2 * TILE, 0, 0, 16, 16);
  const TQuad far = quad(0, 0, 4 * TILE, 2 * TILE, 0, 0, 16, 16);
  cover.addOpaque(2, b.v, mask);
  cover.addOpaque(1, a.v, mask);
  cover.addOpaque(0, far.v, mask);
  for (int tx = 0; tx < 4; ++tx) {
    for (int ty = 0; ty < 2; ++ty) EXPECT_FALSE(listed(cover, tx, ty, 0)) << tx << ", " << ty;
  }
  EXPECT_TRUE(listed(cover, 1, 0, 1) && listed(cover, 1, 0, 2)) << "both show in the middle";
  EXPECT_TRUE(cover.hidden(0, far.v));
}

TEST(TileCover, CoverOnAWidePictureHidesOnlyItsOwnSquaresAndOnlyInItsBatch) {
  const TTexelMask mask = twoCells();
  TTileCover cover;
  constexpr int ACROSS = 100;  // squares: more than one word of them in a row
  const TQuad far = quad(0, 0, ACROSS * TILE, 2 * TILE, 0, 0, 16, 16);
  const TQuad near = quad(60 * TILE, 0, 71 * TILE, 2 * TILE, 0, 0, 16, 16);  // across square 64
  for (const bool withNear : {true, false, true}) {  // batch after batch on the same cover
    SCOPED_TRACE(withNear ? "with the near quad" : "the far quad alone");
    cover.start(ACROSS * TILE, 2 * TILE);
    if (withNear) cover.addOpaque(1, near.v, mask);
    cover.addOpaque(0, far.v, mask);
    for (int tx = 0; tx < ACROSS; ++tx) {
      const bool underNear = withNear && tx >= 60 && tx < 71;
      for (int ty = 0; ty < 2; ++ty) {
        EXPECT_EQ(listed(cover, tx, ty, 0), !underNear) << "square " << tx << ", " << ty;
      }
    }
    expectRunsDrawTheSquares(cover, ACROSS, 2);
  }
}

TEST(TileCover, PixelsNearAQuadEdgeOrATexelEdgeAreNotTakenAsCovered) {
  const TTexelMask mask = twoCells();
  // A near quad over the whole of a one-square picture but for its left
  // edge, in front of a far quad: whether the far quad is drawn there.
  struct TCase {
    const char* name;
    float x0, x1;  // the near quad's edges
    int u0;        // its cell: 0 opaque, 16 opaque up to texel 24 of 32
    bool farShows;
  };
  const TCase cases[] = {
      {"the whole square, opaque", 0.0f, TILE, 0, false},
      {"a pixel centre just past the quad's edge", 0.45f, TILE, 0, true},
      {"the first column left out", 1.0f, TILE, 0, true},
      // Enlarged 2 times: the opaque texels end on pixel 16's left edge.
      {"opaque texels to the square's edge", 0.0f, 32.0f, 16, false},
      {"a pixel centre on the last opaque texel's edge", -0.5f, 31.5f, 16, true},
      {"a pixel centre a hair before that edge", -0.42f, 31.58f, 16, true},
      {"a pixel centre well before it", -0.3f, 31.7f, 16, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTileCover cover;
    cover.start(TILE, TILE);
    const TQuad near = quad(c.x0, 0, c.x1, TILE, c.u0, 0, c.u0 + 16, 16);
    const TQuad far = quad(0, 0, TILE, TILE, 0, 0, 16, 16);
    cover.addOpaque(1, near.v, mask);
    cover.addOpaque(0, far.v, mask);
    EXPECT_EQ(listed(cover, 0, 0, 0), c.farShows);
    EXPECT_EQ(cover.hidden(0, far.v), !c.farShows);
  }
}

TEST(TileCover, AQuadShrunkPastAWordOfTexelsASquareIsListedAndHidesNothing) {
  // 20 texels to a pixel: the first square spans 320 texels, the opaque
  // cell's among them; the far quad behind must still be drawn.
  const TTexelMask mask = twoCells();
  TTileCover cover;
  cover.start(4 * TILE, TILE);
  const TQuad shrunk = quad(0, 0, 4 * TILE, TILE, 0, 0, 1280, 16);
  const TQuad far = quad(0, 0, 4 * TILE, TILE, 0, 0, 16, 16);
  cover.addOpaque(1, shrunk.v, mask);
  cover.addOpaque(0, far.v, mask);
  EXPECT_TRUE(listed(cover, 0, 0, 1));
  for (int tx = 0; tx < 4; ++tx) EXPECT_TRUE(listed(cover, tx, 0, 0)) << "square " << tx;
  EXPECT_FALSE(cover.hidden(0, far.v));
}

TEST(TileCover, QuadsFarOffOrNotAtAllPlacedListNothing) {
  const TTexelMask mask = twoCells();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const TQuad quads[] = {quad(nan, 0, TILE, TILE, 0, 0, 16, 16), quad(0, nan, TILE, nan, 0, 0, 16, 16),
                         quad(-inf, -inf, inf, inf, 0, 0, 16, 16), quad(-3e9f, 0, -2e9f, TILE, 0, 0, 16, 16),
                         quad(5, 5, 5, 9, 0, 0, 16, 16)};  // the last one has no width
  for (const TQuad& q : quads) {
    TTileCover cover;
    cover.start(2 * TILE, 2 * TILE);
    cover.addOpaque(0, q.v, mask);
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(cover.quadsIn(t % 2, t / 2).empty());
  }
}

}  // namespace
