// The sharp enlargement of the picture, row by row on the CPU.
#include "gl_enlarge.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t OPAQUE = 0xff000000u;  // the fourth byte of a pixel, little-endian

// One channel mixed the driver's way: the weight in 256ths, the step from a
// rounded to the nearest (halves up).
inline uint8_t mix(int a, int b, int weight) {
  return static_cast<uint8_t>(a + ((weight * (b - a) + 128) >> 8));
}

#ifdef __SSE2__
// mix() in each 16-bit lane holding a byte: the low 16 bits of the rounded
// product, shifted, are its high byte modulo 256, which is all the sum's low
// byte needs.
inline __m128i mixLanes(__m128i a, __m128i b, __m128i weights) {
  const __m128i product =
      _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), weights), _mm_set1_epi16(128));
  return _mm_and_si128(_mm_add_epi16(a, _mm_srli_epi16(product, 8)), _mm_set1_epi16(0xff));
}

// Two window pixels of a row mixed across: each from the picture pixel at
// its first and the one after it.
inline __m128i mixAcrossTwo(const uint8_t* row, int first0, int first1, const uint16_t* weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first0 * 4)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first1 * 4)));
  const __m128i lo = _mm_unpacklo_epi8(pairs, zero), hi = _mm_unpackhi_epi8(pairs, zero);
  return mixLanes(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
}
#endif

}  // namespace

bool TSharpEnlarger::exact(int p, int q, int w, int h) {
  return p > 0 && q > 0 && w > p && w <= 4 * p && int64_t{w} * q == int64_t{h} * p &&
         256 * int64_t{w} % p == 0;
}

std::vector<TSharpEnlarger::TStep> TSharpEnlarger::axis(int pictureSize, int windowSize) {
  const int64_t p = pictureSize, w = windowSize;
  const int64_t step = 256 * w / p;  // a picture pixel in 256ths of a window pixel
  std::vector<TStep> steps(static_cast<size_t>(windowSize));
  for (int64_t c = 0; c < w; ++c) {
    const int64_t border = ((2 * c + 1) * p + w) / (2 * w);  // nearest the pixel's centre
    const int64_t past = std::clamp<int64_t>(256 * c + 128 - border * step, -128, 128);
    const int64_t at = 256 * border + past - 128;  // from the first pixel's centre, in 256ths
    TStep& s = steps[static_cast<size_t>(c)];
    s.first = static_cast<int>(at >> 8);
    s.weight = static_cast<int>(at & 255);
    // Past either edge both pixels mixed are the edge pixel.
    if (s.first < 0) s = {0, 0};
    if (s.first >= pictureSize - 1) s = {pictureSize - 1, 0};
  }
  return steps;
}

bool TSharpEnlarger::fit(int pictureW, int pictureH, int w, int h) {
  if (pictureW == pictureW_ && pictureH == pictureH_ && w == w_ && h == h_) return false;
  pictureW_ = pictureW, pictureH_ = pictureH, w_ = w, h_ = h;
  across_ = axis(pictureW, w);
  down_ = axis(pictureH, h);
  columnWeights_.assign(static_cast<size_t>(w) * 4, 0);
  for (int c = 0; c < w; ++c) {
    std::fill_n(&columnWeights_[static_cast<size_t>(c) * 4], 4,
                static_cast<uint16_t>(across_[static_cast<size_t>(c)].weight));
  }
  picture_.assign((static_cast<size_t>(pictureW) * pictureH + 1) * 4, 0);
  mixedRows_.assign(static_cast<size_t>(w) * pictureH * 4, 0);
  enlarged_.assign(static_cast<size_t>(w) * h * 4, 0);
  return true;
}

const uint8_t* TSharpEnlarger::enlarge() {
  const size_t pictureStride = static_cast<size_t>(pictureW_) * 4;
  const size_t stride = static_cast<size_t>(w_) * 4;
  for (int y = 0; y < pictureH_; ++y) {
    const uint8_t* row = &picture_[y * pictureStride];
    uint8_t* mixed = &mixedRows_[y * stride];
    int c = 0;
#ifdef __SSE2__
    for (; c + 4 <= w_; c += 4) {
      const TStep* s = &across_[static_cast<size_t>(c)];
      const uint16_t* weights = &columnWeights_[static_cast<size_t>(c) * 4];
      const __m128i two = mixAcrossTwo(row, s[0].first, s[1].first, weights);
      const __m128i next = mixAcrossTwo(row, s[2].first, s[3].first, weights + 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + c * 4), _mm_packus_epi16(two, next));
    }
#endif
    for (; c < w_; ++c) {
      const TStep& s = across_[static_cast<size_t>(c)];
      const uint8_t* a = row + s.first * 4;
      for (int k = 0; k < 4; ++k) mixed[c * 4 + k] = mix(a[k], a[k + 4], s.weight);
    }
  }
  for (int r = 0; r < h_; ++r) {
    const TStep& s = down_[static_cast<size_t>(r)];
    const uint8_t* a = &mixedRows_[s.first * stride];
    const uint8_t* b = s.weight ? a + stride : a;
    uint8_t* to = &enlarged_[r * stride];
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(OPAQUE));
    const __m128i weights = _mm_set1_epi16(static_cast<int16_t>(s.weight));
    for (; i + 16 <= stride; i += 16) {
      const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i lo =
          mixLanes(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), weights);
      const __m128i hi =
          mixLanes(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), weights);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < stride; i += 4) {
      for (int k = 0; k < 3; ++k) to[i + k] = mix(a[i + k], b[i + k], s.weight);
      to[i + 3] = 255;
    }
  }
  return enlarged_.data();
}
