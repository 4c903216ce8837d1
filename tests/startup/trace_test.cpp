// The frame trace of the benchmarks' build: lines a benchmark in another
// process can read, on the clock it reads too.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdl_trace_file.h"

namespace {

// Tests that TFrameTraceFile writes one line per event: the event text, a space, then
// CLOCK_MONOTONIC nanoseconds. The trace opens with a "trace" line. monotonicNs reads the same
// clock, so the test can bound every time stamp, and linesOf rereads the file from disk.
int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A file that cannot be opened gives an empty vector, because the first getline fails.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FrameTrace, WritesEachEventWithItsMonotonicTime) {
  const std::string path = ::testing::TempDir() + "trace-" + std::to_string(getpid());
  const int64_t before = monotonicNs();
  {
    TFrameTraceFile file(path);
    EXPECT_TRUE(file.on());
    TFrameTrace& trace = file;  // as the platform marks it
    trace.mark("video");
    trace.mark("picture", "incbin::title.png");
    trace.present();
    // Flushed as written: a benchmark follows the file while the game runs.
    EXPECT_EQ(linesOf(path).size(), 4u) << "lines readable before the trace ends";
    trace.present();
  }
  const int64_t after = monotonicNs();

  const std::vector<std::string> lines = linesOf(path);
  const std::vector<std::string> events = {"trace", "video", "picture incbin::title.png", "present",
                                           "present"};
  ASSERT_EQ(lines.size(), events.size());
  int64_t previous = before;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The last space is used because the event text may contain spaces, as in "picture
    // incbin::title.png".
    const size_t space = lines[i].rfind(' ');
    ASSERT_NE(space, std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(0, space), events[i]) << "line " << i;
    const int64_t ns = std::stoll(lines[i].substr(space + 1));
    // Time stamps must not decrease and must fall between the readings taken before and after.
    EXPECT_GE(ns, previous) << "line " << i << ": " << lines[i] << ", earlier than " << previous;
    EXPECT_LE(ns, after) << "line " << i << ": " << lines[i] << ", later than " << after;
    previous = ns;
  }
  std::remove(path.c_str());
}

TEST(FrameTrace, IsOffWhereTheFileCannotBeWritten) {
  // An empty path and a path inside a missing folder both leave the trace off. mark and present
  // are still called, so an off trace must take events without failing.
  for (const std::string& path : {std::string(), ::testing::TempDir() + "no-such-folder/trace"}) {
    TFrameTraceFile trace(path);
    EXPECT_FALSE(trace.on()) << "path \"" << path << "\"";
    trace.mark("video");
    trace.present();
  }
}

}  // namespace
