// Decoding ahead: what a load takes equals what it would have decoded itself,
// errors included, and only for the bytes it was started on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "embedded.h"
#include "platform.h"
#include "sdl_prefetch.h"
#include "short_of_memory.h"

namespace {

// Tests that decoding ahead hands a load exactly what its own decode would give. TPrefetch::start
// is given name and byte pairs. takePicture or takeSound then returns true and fills its output
// only when both the name and the bytes match an entry that has not been taken. Each entry can be
// taken once, and a failed decode is rethrown with the message the load's own decode would throw.
// path adds EMBEDDED_PREFIX to a file name, giving the names that loads use.
std::string path(const char* name) { return std::string(EMBEDDED_PREFIX) + name; }

// The message of the error that `decode` throws; empty when it throws none.
template <typename TDecode>
std::string errorOf(TDecode decode) {
  // Only TPlatformError is caught, so any other exception still fails the test. Callers assert the
  // message is non-empty before comparing, so "no error" never counts as a match.
  try {
    decode();
  } catch (const TPlatformError& error) {
    return error.what();
  }
  return {};
}

TEST(Prefetch, LoadsTakeWhatTheirOwnDecodeGivesAndOnlyOnce) {
  TPrefetch prefetch;
  // notes.txt holds PNG bytes. It is there to show that a file is not decoded ahead under a name
  // ending in neither .png nor .ogg, whatever its contents (checked below).
  prefetch.start({{path("title.png"), embeddedAsset("title.png")},
                  {path("fx1.ogg"), embeddedAsset("fx1.ogg")},
                  {path("bush.png"), embeddedAsset("bush.png")},
                  {path("notes.txt"), embeddedAsset("bee.png")}});

  for (const char* name : {"title.png", "bush.png"}) {
    const TPixels own = decodePng(embeddedAsset(name), path(name));
    TPixels taken;
    ASSERT_TRUE(prefetch.takePicture(path(name), embeddedAsset(name), taken)) << name;
    EXPECT_EQ(taken.width, own.width) << name;
    EXPECT_EQ(taken.height, own.height) << name;
    EXPECT_TRUE(taken.rgba == own.rgba) << name << ": the pixels differ";
    // Taking an entry uses it up. The false return tells the load to decode the bytes itself.
    EXPECT_FALSE(prefetch.takePicture(path(name), embeddedAsset(name), taken))
        << name << " taken twice; a second load must decode afresh";
  }

  TPixels pixels;
  EXPECT_FALSE(prefetch.takePicture(path("fx1.ogg"), embeddedAsset("fx1.ogg"), pixels))
      << "a sound taken as a picture";
  EXPECT_FALSE(prefetch.takePicture(path("notes.txt"), embeddedAsset("bee.png"), pixels))
      << "a file that is neither .png nor .ogg was decoded";

  TSound own;
  own.name = path("fx1.ogg");
  decodeOgg(embeddedAsset("fx1.ogg"), own);
  TSound taken;
  // The name and loop flag are set beforehand to show that takeSound fills only the decoded
  // fields: rate, channels and samples.
  taken.name = "the load's own name";
  taken.loop = true;
  ASSERT_TRUE(prefetch.takeSound(path("fx1.ogg"), embeddedAsset("fx1.ogg"), taken));
  EXPECT_EQ(taken.rate, own.rate);
  EXPECT_EQ(taken.channels, own.channels);
  EXPECT_EQ(taken.samples.size(), own.samples.size());
  EXPECT_TRUE(taken.samples == own.samples) << "the samples differ";
  EXPECT_EQ(taken.name, "the load's own name") << "the load's name and loop flag stay its own";
  EXPECT_TRUE(taken.loop);
  EXPECT_FALSE(prefetch.takeSound(path("fx1.ogg"), embeddedAsset("fx1.ogg"), taken));
}

TEST(Prefetch, DecodingErrorsAreThrownByTheLoadAsItsOwnWouldBe) {
  const auto png = embeddedAsset("title.png"), ogg = embeddedAsset("fx1.ogg");
  // Cutting each stream in half truncates it, so both decoders must fail. The test then compares
  // the take's error with the one the direct decode throws.
  const auto cutPng = png.first(png.size() / 2), cutOgg = ogg.first(ogg.size() / 2);
  TPrefetch prefetch;
  prefetch.start({{path("cut.png"), cutPng}, {path("cut.ogg"), cutOgg}});

  TPixels pixels;
  const std::string ownPng = errorOf([&] { decodePng(cutPng, path("cut.png")); });
  ASSERT_FALSE(ownPng.empty()) << "half a PNG decoded without an error";
  EXPECT_EQ(errorOf([&] { prefetch.takePicture(path("cut.png"), cutPng, pixels); }), ownPng);

  TSound sound;
  sound.name = path("cut.ogg");
  const std::string ownOgg = errorOf([&] { decodeOgg(cutOgg, sound); });
  ASSERT_FALSE(ownOgg.empty()) << "half an Ogg stream decoded without an error";
  EXPECT_EQ(errorOf([&] { prefetch.takeSound(path("cut.ogg"), cutOgg, sound); }), ownOgg);
}

TEST(Prefetch, OtherBytesUnderTheSameNameAreDecodedByTheLoad) {
  TPrefetch prefetch;
  prefetch.start({{path("bee.png"), embeddedAsset("bee.png")}});
  // The second start is ignored, so seed.png is never decoded ahead and its take returns false.
  prefetch.start({{path("seed.png"), embeddedAsset("seed.png")}});  // only the first start counts
  TPixels pixels;
  // bee2 bytes under bee.png's name must not match. The take fails without using up the bee.png
  // entry, which the matching take below still gets.
  EXPECT_FALSE(prefetch.takePicture(path("bee.png"), embeddedAsset("bee2.png"), pixels))
      << "bee.png registered again with other bytes, and the old ones' pixels taken";
  EXPECT_FALSE(prefetch.takePicture(path("seed.png"), embeddedAsset("seed.png"), pixels))
      << "a second start decoded more";
  EXPECT_TRUE(prefetch.takePicture(path("bee.png"), embeddedAsset("bee.png"), pixels));
}

TEST(Prefetch, WithoutAThreadToSpareTheLoadsDecodeTheirOwn) {
  if (UNDER_ASAN) GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
  // EXPECT_EXIT runs this in a child process, so noThreadCanStart limits only that child. Exit
  // code 0 means nothing was decoded ahead, 2 means a decoded picture was taken, and an abort also
  // fails.
  EXPECT_EXIT(
      {
        noThreadCanStart();
        TPrefetch prefetch;
        prefetch.start({{path("bee.png"), embeddedAsset("bee.png")}});
        TPixels pixels;
        _exit(prefetch.takePicture(path("bee.png"), embeddedAsset("bee.png"), pixels) ? 2 : 0);
      },
      testing::ExitedWithCode(0), "")
      << "no decoding ahead should be left for the load to take (2), nor an error (abort)";
}

}  // namespace
