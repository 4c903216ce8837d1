// The picture enlarged onto the window on the CPU, to the very bytes Mesa's
// software driver gives through the sharp scaling shader, where that driver
// samples in whole steps (TGlRenderer::enlargesOnCpu). The driver spends
// most of a frame's drawing time running that shader over a large window;
// the same mixing is a fraction of it as rows of integer arithmetic.
//
// Along each axis, window pixel c of a box w wide over a picture p wide
// samples at n + clamp(d * w / p, -1/2, 1/2), n being the border between
// picture pixels nearest its centre and d how far past n the centre lies, in
// picture pixels. Where 256 w is a multiple of p that position is a whole
// 1/256 of a picture pixel, exactly what the driver rounds its sampling
// position to; it then mixes the two picture pixels on either side of the
// position with a weight of so many 256ths, across first and then down, each
// channel a + weight * (b - a) / 256 rounded to the nearest, halves up.
//
// Pixels are 4 bytes, rows from the bottom, as OpenGL reads and takes them;
// the channels' order does not matter, the fourth comes out 255.
#pragma once

#include <cstdint>
#include <vector>

class TSharpEnlarger {
 public:
  // Whether the enlargement from p x q to w x h is one this gives exactly:
  // enlarged alike on both axes, 256 w a multiple of p; and up to 4 times,
  // as far as the display test compares every pixel with the driver's.
  static bool exact(int p, int q, int w, int h);

  // Sets the sizes; work that depends only on them is done here, once.
  // The sizes must be exact(). Returns whether they changed.
  bool fit(int pictureW, int pictureH, int w, int h);
  // Where the caller puts the fitted picture, pictureW x pictureH.
  uint8_t* picture() { return picture_.data(); }
  // The picture enlarged, w x h.
  const uint8_t* enlarge();

  // One picture-to-window axis: per window pixel, the first of the two
  // picture pixels it mixes and the second's weight in 256ths.
  struct TStep {
    int first;
    int weight;
  };
  static std::vector<TStep> axis(int pictureSize, int windowSize);

 private:
  int pictureW_ = 0, pictureH_ = 0, w_ = 0, h_ = 0;
  std::vector<TStep> across_, down_;
  // Each column's weight four times over, one for each channel.
  std::vector<uint16_t> columnWeights_;
  // The picture, with a pixel more for the last column's pair to read; every
  // picture row mixed across, w wide; and the enlargement.
  std::vector<uint8_t> picture_, mixedRows_, enlarged_;
};
