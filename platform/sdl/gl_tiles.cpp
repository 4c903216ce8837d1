#include "gl_tiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

// How far from a texel's edge, in texels, a pixel centre must be for this
// to say which texel it shows; and from a quad's edge, in pixels, for this
// to say it is drawn. The driver's rounding is thousands of times smaller.
constexpr double TEXEL_SLACK = 0.05, EDGE_SLACK = 0.1;

struct TRange {
  int first, last;  // inclusive; empty when first > last
  bool empty() const { return first > last; }
};

// Whole numbers far outside any picture stay far outside once converted,
// and a position that is not a number is taken as far off to the left.
int toInt(double value) {
  if (!(value > -1e8)) return -100'000'000;
  return static_cast<int>(std::min(value, 1e8));
}

// std::floor, without the library call it is on plain x86-64.
int floorToInt(double value) {
  const int truncated = toInt(value);
  return truncated - (value < truncated ? 1 : 0);
}

// The pixels whose centres can fall inside a quad spanning a..b on one axis,
// within the picture: a few more than the driver draws, never fewer.
TRange pixelsUnder(float a, float b, int size) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  return {std::max(0, floorToInt(lo)), std::min(size - 1, -floorToInt(-hi) - 1)};
}

uint64_t bitsFrom(int first, int last) {  // bits first..last of one word, 0..63
  const uint64_t upTo = last == 63 ? ~0ull : (1ull << (last + 1)) - 1;
  return upTo & ~((1ull << first) - 1);
}

}  // namespace

void TTexelMask::build(const std::vector<uint8_t>& rgba, int width, int height) {
  width_ = width;
  height_ = height;
  words_ = (width + 63) / 64;
  opaque_.assign(static_cast<size_t>(words_) * height, 0);
  ink_.assign(opaque_.size(), 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* texel = &rgba[static_cast<size_t>(y) * width * 4];
    uint64_t* opaque = &opaque_[static_cast<size_t>(y) * words_];
    uint64_t* ink = &ink_[static_cast<size_t>(y) * words_];
    for (int x = 0; x < width; ++x, texel += 4) {
      const uint64_t bit = 1ull << (x % 64);
      if (texel[3] == 255) opaque[x / 64] |= bit;
      if (texel[3] != 0) ink[x / 64] |= bit;
    }
  }
}

bool TTexelMask::test(const std::vector<uint64_t>& bits, bool every, int x0, int y0, int x1,
                      int y1) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1), y1 = std::min(y1, height_ - 1);
  if (x0 > x1 || y0 > y1) return false;
  for (int y = y0; y <= y1; ++y) {
    const uint64_t* row = &bits[static_cast<size_t>(y) * words_];
    for (int w = x0 / 64; w <= x1 / 64; ++w) {
      const int first = w == x0 / 64 ? x0 % 64 : 0, last = w == x1 / 64 ? x1 % 64 : 63;
      const uint64_t want = bitsFrom(first, last), set = row[w] & want;
      if (every ? set != want : set != 0) return !every;
    }
  }
  return every;
}

uint64_t TTexelMask::rowFrom(const std::vector<uint64_t>& bits, int x0, int y) const {
  if (static_cast<unsigned>(y) >= static_cast<unsigned>(height_) || x0 <= -64 || x0 >= width_) {
    return 0;
  }
  const uint64_t* row = &bits[static_cast<size_t>(y) * words_];
  if (x0 < 0) return row[0] << -x0;  // a row keeps no bits past the atlas's width
  const int word = x0 / 64, shift = x0 % 64;
  uint64_t out = row[word] >> shift;
  if (shift != 0 && word + 1 < words_) out |= row[word + 1] << (64 - shift);
  return out;
}

void TTileCover::start(int pictureW, int pictureH) {
  const auto tiles = static_cast<size_t>((pictureW + TILE - 1) / TILE) * ((pictureH + TILE - 1) / TILE);
  if (pictureW != pictureW_ || pictureH != pictureH_ || quads_.size() != tiles) {
    pictureW_ = pictureW;
    pictureH_ = pictureH;
    tilesX_ = (pictureW + TILE - 1) / TILE;
    tilesY_ = (pictureH + TILE - 1) / TILE;
    quads_.assign(tiles, {});
    coveredBy_.assign(tiles, -1);
    squareWords_ = (tilesX_ + 63) / 64;
    coveredSquares_.assign(static_cast<size_t>(squareWords_) * tilesY_, 0);
    covered_.assign(tiles * TILE, 0);
    isTouched_.assign(tiles, false);
    touched_.clear();
    // A run per square at most, and quads for each level of planning.
    lists_.assign(tiles, {});
    scratch_.assign(std::bit_width(static_cast<unsigned>(BLOCK)) + 1, {});
    merged_.assign(scratch_.size(), {});
    blockTouched_.assign(static_cast<size_t>((tilesX_ + BLOCK - 1) / BLOCK) *
                             ((tilesY_ + BLOCK - 1) / BLOCK),
                         false);
    return;
  }
  // Only the squares the last batch wrote to need clearing: a frame of small
  // sprites touches few.
  for (size_t tile : touched_) {
    quads_[tile].clear();
    coveredBy_[tile] = -1;
    auto [word, bit] = coveredBit(tile);
    word &= ~bit;
    std::fill_n(covered_.begin() + static_cast<long>(tile * TILE), TILE, 0);
    isTouched_[tile] = false;
  }
  touched_.clear();
}

void TTileCover::axis(float a, float b, int t0, int t1, int first, int last,
                      std::vector<TPixels>& runs) {
  runs.clear();
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double scale = (static_cast<double>(t1) - t0) / (static_cast<double>(b) - a);
  for (int p = first; p <= last; ++p) {
    const double centre = p + 0.5, texel = t0 + (centre - a) * scale;
    const TPixels pixel{p, p, floorToInt(texel - TEXEL_SLACK), floorToInt(texel + TEXEL_SLACK),
                        centre > lo + EDGE_SLACK && centre < hi - EDGE_SLACK};
    if (!runs.empty() && runs.back().sameTexels(pixel)) {
      runs.back().last = p;
    } else {
      runs.push_back(pixel);
    }
  }
}

void TTileCover::addOpaque(int quad, const TVertex* v, const TTexelMask& mask) {
  if (v[0].x == v[2].x || v[0].y == v[2].y) return;  // covers no pixel centre
  const TRange px = pixelsUnder(v[0].x, v[2].x, pictureW_);
  const TRange py = pixelsUnder(v[0].y, v[2].y, pictureH_);
  if (px.empty() || py.empty()) return;
  // Only squares that no nearer quad covers whole can show this one: those
  // are found a word of squares at a time, and only their pixels looked at.
  const int tx0 = px.first / TILE, tx1 = px.last / TILE;
  const auto openSquares = [&](int ty, int word) {
    const int from = std::max(tx0 - word * 64, 0), to = std::min(tx1 - word * 64, 63);
    return bitsFrom(from, to) & ~coveredSquares_[static_cast<size_t>(ty) * squareWords_ + word];
  };
  int openX0 = tx1 + 1, openX1 = -1, openY0 = -1, openY1 = -1;
  for (int ty = py.first / TILE; ty <= py.last / TILE; ++ty) {
    for (int word = tx0 / 64; word <= tx1 / 64; ++word) {
      const uint64_t open = openSquares(ty, word);
      if (open == 0) continue;
      if (openY0 < 0) openY0 = ty;
      openY1 = ty;
      openX0 = std::min(openX0, word * 64 + std::countr_zero(open));
      openX1 = std::max(openX1, word * 64 + 63 - std::countl_zero(open));
    }
  }
  if (openY0 < 0) return;
  const TRange cx{std::max(px.first, openX0 * TILE), std::min(px.last, openX1 * TILE + TILE - 1)};
  const TRange cy{std::max(py.first, openY0 * TILE), std::min(py.last, openY1 * TILE + TILE - 1)};
  axis(v[0].x, v[2].x, v[0].u, v[2].u, cx.first, cx.last, columns_);
  axis(v[0].y, v[2].y, v[0].v, v[2].v, cy.first, cy.last, rows_);
  // Per square across and down: the runs its first and last pixels are in.
  const auto squareRuns = [](const std::vector<TPixels>& runs, const TRange& pixels,
                             std::vector<std::pair<size_t, size_t>>& ends) {
    ends.clear();
    size_t run = 0;
    for (int t = pixels.first / TILE; t <= pixels.last / TILE; ++t) {
      const int p0 = std::max(t * TILE, pixels.first), p1 = std::min(t * TILE + TILE - 1, pixels.last);
      while (runs[run].last < p0) ++run;
      size_t end = run;
      while (runs[end].last < p1) ++end;
      ends.emplace_back(run, end);
    }
  };
  squareRuns(columns_, cx, columnEnds_);
  squareRuns(rows_, cy, rowEnds_);
  for (int ty = openY0; ty <= openY1; ++ty) {
    const int y0 = std::max(ty * TILE, cy.first), y1 = std::min(ty * TILE + TILE - 1, cy.last);
    const auto [topRun, bottomRun] = rowEnds_[static_cast<size_t>(ty - openY0)];
    const TPixels& top = rows_[topRun];
    const TPixels& bottom = rows_[bottomRun];
    for (int word = openX0 / 64; word <= openX1 / 64; ++word) {
      for (uint64_t open = openSquares(ty, word); open != 0; open &= open - 1) {
        const int tx = word * 64 + std::countr_zero(open);
        const int x0 = std::max(tx * TILE, cx.first), x1 = std::min(tx * TILE + TILE - 1, cx.last);
        const auto [leftRun, rightRun] = columnEnds_[static_cast<size_t>(tx - openX0)];
        const size_t tile = static_cast<size_t>(ty) * tilesX_ + tx;
        uint64_t* covered = &covered_[tile * TILE];
        const int w = std::min(TILE, pictureW_ - tx * TILE), h = std::min(TILE, pictureH_ - ty * TILE);
        const uint64_t full = bitsFrom(0, w - 1);
        // Most squares are told apart by all the texels under them at once:
        // none inked, or the square inside the quad and every texel opaque.
        const TPixels& left = columns_[leftRun];
        const TPixels& right = columns_[rightRun];
        const int texelX0 = std::min(left.lo, right.lo), texelX1 = std::max(left.hi, right.hi);
        const int texelY0 = std::min(top.lo, bottom.lo), texelY1 = std::max(top.hi, bottom.hi);
        if (!mask.anyInk(texelX0, texelY0, texelX1, texelY1)) continue;
        if (!isTouched_[tile]) {
          isTouched_[tile] = true;
          touched_.push_back(tile);
        }
        if (x1 - x0 + 1 == w && y1 - y0 + 1 == h && left.inside && right.inside && top.inside &&
            bottom.inside && mask.allOpaque(texelX0, texelY0, texelX1, texelY1)) {
          quads_[tile].push_back(quad);
          std::fill(covered, covered + h, full);
          cover(tile, quad);
          continue;
        }
        // Enlarged, a square's texels fit in a word of each row, so a row
        // run's two texel rows are read once. A quad shrunk far enough to
        // span more (never offered by the renderer) is kept here, whole.
        if (texelX1 - texelX0 >= 64) {
          quads_[tile].push_back(quad);
          continue;
        }
        // Each run of pixel rows on the same texels: the pixels that may show
        // ink, and those certain to show an opaque texel.
        bool shows = false;
        for (size_t r = topRun; r <= bottomRun; ++r) {
          const TPixels& row = rows_[r];
          const uint64_t inkTexels = mask.inkFrom(texelX0, row.lo) | mask.inkFrom(texelX0, row.hi);
          const uint64_t opaqueTexels =
              row.inside ? mask.opaqueFrom(texelX0, row.lo) & mask.opaqueFrom(texelX0, row.hi) : 0;
          uint64_t ink = 0, opaque = 0;
          for (size_t c = leftRun; c <= rightRun; ++c) {
            const TPixels& column = columns_[c];
            const int from = std::max(column.first, x0) - tx * TILE;
            const int to = std::min(column.last, x1) - tx * TILE;
            const uint64_t bits = bitsFrom(from, to);
            const int lo = column.lo - texelX0, hi = column.hi - texelX0;
            if (((inkTexels >> lo) | (inkTexels >> hi)) & 1) ink |= bits;
            if (column.inside && ((opaqueTexels >> lo) & (opaqueTexels >> hi) & 1)) opaque |= bits;
          }
          for (int y = std::max(row.first, y0); y <= std::min(row.last, y1); ++y) {
            uint64_t& done = covered[y - ty * TILE];
            shows = shows || (ink & ~done) != 0;
            done |= opaque;
          }
        }
        if (!shows) continue;
        quads_[tile].push_back(quad);
        if (std::all_of(covered, covered + h, [full](uint64_t row) { return row == full; })) {
          cover(tile, quad);
        }
      }
    }
  }
}

void TTileCover::cover(size_t tile, int quad) {
  coveredBy_[tile] = quad;
  auto [word, bit] = coveredBit(tile);
  word |= bit;
}

std::pair<uint64_t&, uint64_t> TTileCover::coveredBit(size_t tile) {
  const size_t tx = tile % static_cast<size_t>(tilesX_), ty = tile / static_cast<size_t>(tilesX_);
  return {coveredSquares_[ty * squareWords_ + tx / 64], 1ull << (tx % 64)};
}

bool TTileCover::hidden(int quad, const TVertex* v) const {
  const TRange px = pixelsUnder(v[0].x, v[2].x, pictureW_);
  const TRange py = pixelsUnder(v[0].y, v[2].y, pictureH_);
  for (int ty = py.first / TILE; ty <= py.last / TILE && !py.empty(); ++ty) {
    for (int tx = px.first / TILE; tx <= px.last / TILE && !px.empty(); ++tx) {
      if (coveredBy_[static_cast<size_t>(ty) * tilesX_ + tx] <= quad) return false;
    }
  }
  return true;
}

// A block of squares is drawn as one run, with every quad that shows in any
// of its squares, when that costs less than drawing its quarters apart: a
// quad drawn where it does not show is discarded or hidden pixel by pixel,
// which is what the driver would do with the whole quad. What a run costs is
// guessed as its pixels times its quads, and a fixed cost for each run.
int64_t TTileCover::plan(int tx, int ty, int size, int depth, std::vector<TTileRun>& runs) const {
  std::vector<int>& quads = scratch_[static_cast<size_t>(depth)];
  quads.clear();
  if (tx >= tilesX_ || ty >= tilesY_) return 0;
  const int x = tx * TILE, y = ty * TILE;
  const int w = std::min(size * TILE, pictureW_ - x), h = std::min(size * TILE, pictureH_ - y);
  if (size == 1) {
    quads = quads_[static_cast<size_t>(ty) * tilesX_ + tx];
    if (quads.empty()) return 0;
    runs.push_back({x, y, w, h, 0, 0});
    lists_[runs.size() - 1] = quads;
    return RUN_COST + static_cast<int64_t>(w) * h * static_cast<int64_t>(quads.size());
  }
  const size_t firstRun = runs.size();
  int64_t apart = 0;
  std::vector<int>& both = merged_[static_cast<size_t>(depth)];
  const int half = size / 2;
  for (int i = 0; i < 4; ++i) {
    apart += plan(tx + (i % 2) * half, ty + (i / 2) * half, half, depth + 1, runs);
    const std::vector<int>& part = scratch_[static_cast<size_t>(depth) + 1];
    both.clear();
    std::set_union(quads.begin(), quads.end(), part.begin(), part.end(), std::back_inserter(both),
                   std::greater<>());
    quads.swap(both);
  }
  if (quads.empty()) return 0;
  const int64_t whole = RUN_COST + static_cast<int64_t>(w) * h * static_cast<int64_t>(quads.size());
  if (whole > apart) return apart;
  runs.resize(firstRun);
  runs.push_back({x, y, w, h, 0, 0});
  lists_[firstRun] = quads;
  return whole;
}

void TTileCover::runs(std::vector<uint32_t>& corners, std::vector<TTileRun>& runs) const {
  corners.clear();
  runs.clear();
  if (touched_.empty()) return;
  // Only blocks with a square written to can have runs.
  const int blocksX = (tilesX_ + BLOCK - 1) / BLOCK;
  std::fill(blockTouched_.begin(), blockTouched_.end(), false);
  for (size_t tile : touched_) {
    const auto tx = static_cast<int>(tile % static_cast<size_t>(tilesX_));
    const auto ty = static_cast<int>(tile / static_cast<size_t>(tilesX_));
    blockTouched_[static_cast<size_t>(ty / BLOCK) * blocksX + tx / BLOCK] = true;
  }
  for (int ty = 0; ty < tilesY_; ty += BLOCK) {
    for (int tx = 0; tx < tilesX_; tx += BLOCK) {
      if (blockTouched_[static_cast<size_t>(ty / BLOCK) * blocksX + tx / BLOCK]) {
        plan(tx, ty, BLOCK, 0, runs);
      }
    }
  }
  for (size_t r = 0; r < runs.size(); ++r) {
    runs[r].first = static_cast<int>(corners.size());
    for (int quad : lists_[r]) appendQuadCorners(corners, static_cast<uint32_t>(quad));
    runs[r].count = static_cast<int>(corners.size()) - runs[r].first;
  }
}
