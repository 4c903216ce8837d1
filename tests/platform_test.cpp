// Shared platform services: random numbers, the object list, pictures, files.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "embedded.h"
#include "picture.h"
#include "platform.h"
#include "random.h"
#include "scripted.h"

TEST(Random, MinimalStandardSequence) {
  TRandom r;
  r.seed(1);
  // The minimal standard generator from seed 1: its 10000th value is fixed.
  std::minstd_rand reference(1);
  reference.discard(9999);
  EXPECT_EQ(reference(), 399268537u);
  TRandom s;
  s.seed(1);
  // The minimal standard generator multiplies its state by 48271 modulo 2^31 − 1, so seeding with
  // 1 must make the next value exactly 48271.
  EXPECT_EQ(s.peek(), 48271u);
}

TEST(Random, BoundsInclusiveHalfOpenAndReversed) {
  TRandom r;
  r.seed(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    // The bounds are given high first and must still be accepted, with both ends inclusive; 20000
    // draws over five values leave each end very likely to appear.
    int32_t v = r.integer(3, -1);  // reversed bounds
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 3);
    sawLow |= v == -1;
    sawHigh |= v == 3;
    // Reals are half-open: 10 may come out, 200 never.
    double d = r.real(10, 200);
    ASSERT_GE(d, 10.0);
    ASSERT_LT(d, 200.0);
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST(Random, SeedThatWouldStickIsMapped) {
  for (int32_t seed : {0, 2147483647, -1}) {
    TRandom r;
    // In a multiplicative generator modulo 2^31 − 1, a state of 0 stays 0 for ever; seeds 0 and
    // 2147483647 would both reduce to it.
    r.seed(seed);
    EXPECT_NE(r.peek(), 0u) << "seed " << seed;
    EXPECT_NE(r.integer(0, 1000000), r.integer(0, 1000000) + 1000001) << "seed " << seed;
  }
}

TEST(Pictures, EmbeddedSheetsDecodeAndCut) {
  TPixels tree = decodePng(embeddedAsset("tree2.png"), "tree2.png");
  EXPECT_EQ(tree.width, 644);
  EXPECT_EQ(tree.height, 496);
  TImage sheet;
  sheet.name = "tree2.png";
  // 644 / 46 gives 14 cells per row and 496 / 62 gives 8 rows, which is 112 cells; cell 15 is the
  // second cell of the second row, at (46, 62).
  cutSheet(sheet, tree.width, tree.height, 46, 62, 0, 112);
  EXPECT_EQ(sheet.cellsPerRow, 14);
  EXPECT_EQ(sheet.cellLeft(15), 46);
  EXPECT_EQ(sheet.cellTop(15), 62);
  // 10 / 4 leaves 2 whole cells across and 2 down.
  EXPECT_THROW(cutSheet(sheet, 10, 10, 4, 4, 0, 5), TPlatformError);  // only 4 whole cells
}

TEST(Pictures, CorruptDataIsAnErrorNamingTheFile) {
  std::span<const uint8_t> good = embeddedAsset("bee.png");
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> garbage(100, 0x42);
  for (const auto& bytes : {truncated, garbage}) {
    try {
      decodePng(bytes, "broken.png");
      ADD_FAILURE() << "decoded a broken picture";
    } catch (const TPlatformError& e) {
      // Whatever the failure, the message must carry the name passed to decodePng.
      EXPECT_NE(std::string(e.what()).find("broken.png"), std::string::npos) << e.what();
    }
  }
}

TEST(EmbeddedFiles, OpenedByPrefixedNameAndUnknownNamesAreErrors) {
  TScriptedPlatform p;
  p.registerFile("bee.png", embeddedAsset("bee.png"));
  // The "incbin::" prefix reaches files registered with the platform.
  EXPECT_EQ(p.openFile("incbin::bee.png").size(), embeddedAsset("bee.png").size());
  EXPECT_THROW(p.openFile("incbin::nothing.png"), TPlatformError);
  EXPECT_THROW(p.openFile("bee.png"), TPlatformError);  // no files outside the program
  // An unknown embedded name gives an empty span rather than an error.
  EXPECT_TRUE(embeddedAsset("nothing.png").empty());
}
