// Audio output through SDL's drivers: the disk driver captures what the
// mixer sends out; with no usable device every call stays valid.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"
#include "samples.h"

namespace {

// A stereo sound no mixer could make up: a rising ramp of even values on the left, the
// negated ramp on the right.
TSound ramp(size_t frames) {
  TSound s;
  s.name = "ramp";
  for (size_t f = 0; f < frames; ++f) {
    int16_t v = static_cast<int16_t>(100 + f * 4);  // even: halves exactly
    s.samples.push_back(v);
    s.samples.push_back(static_cast<int16_t>(-v));
  }
  return s;
}

// Where `part` first occurs in `whole`, or npos.
size_t find(const std::vector<int16_t>& whole, const std::vector<int16_t>& part) {
  auto at = std::search(whole.begin(), whole.end(), part.begin(), part.end());
  return at == whole.end() ? std::string::npos : static_cast<size_t>(at - whole.begin());
}

// Every sound call, on whatever the device is.
void everyCall(TAudio& audio, TSound& sound) {
  TChannel ch = audio.reserveChannel();
  audio.setVolume(ch, 0.3f);
  audio.playOn(&sound, ch);
  audio.play(&sound);
  audio.setVolume(ch, 0.0f);
}

}  // namespace

TEST(SdlAudio, DiskDriverCapturesWhatIsPlayed) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("petalhum_audio_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  TSound first = ramp(3000), second = ramp(2000);
  {
    TAudio audio;
    audio.open();
    ASSERT_FALSE(audio.silent()) << "the disk driver did not open";
    TChannel ch = audio.reserveChannel();
    audio.setVolume(ch, 0.5f);
    audio.playOn(&second, ch);
    audio.play(&first);  // a fresh channel at 1.0, summed with the half-volume one
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::exists(file) && std::filesystem::file_size(file) < 4 * 4096 * 4 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio.close();
  }
  std::vector<int16_t> out = readSamples(file);
  std::filesystem::remove(file);
  ASSERT_GE(out.size(), 2u * 3000) << "too little was captured";
  std::vector<int16_t> expected;
  for (size_t f = 0; f < 3000; ++f) {
    int32_t l = first.samples[2 * f] + (f < 2000 ? second.samples[2 * f] / 2 : 0);
    expected.push_back(static_cast<int16_t>(l));
    expected.push_back(static_cast<int16_t>(-l));
  }
  size_t at = find(out, expected);
  ASSERT_NE(at, std::string::npos) << "the two sounds, summed, are not in the captured output";
  for (size_t i = 0; i < at; ++i) ASSERT_EQ(out[i], 0) << "sample " << i << " before the sounds";
  for (size_t i = at + expected.size(); i < out.size(); ++i) {
    ASSERT_EQ(out[i], 0) << "sample " << i << " after both sounds ended";
  }
}

TEST(SdlAudio, NoDeviceOrTheDummyDriverRunsSilent) {
  for (const char* driver : {"no_such_driver", "dummy"}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    TSound sound = ramp(100);
    testing::internal::CaptureStderr();
    TAudio audio;
    audio.open();
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(audio.silent()) << driver;
    EXPECT_EQ(warning.rfind("petalhum: no audio device (", 0), 0u) << driver << ": " << warning;
    EXPECT_NE(warning.find("); playing silent\n"), std::string::npos) << driver << ": " << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << driver << ": " << warning;
    everyCall(audio, sound);
    EXPECT_GT(audio.reserveChannel(), 0) << driver;
    audio.close();
    everyCall(audio, sound);  // still valid once closed
  }
}
