// The real program with its address space limited, as `ulimit -v` or a
// service manager limits it on a shared machine: with room enough it plays;
// with too little it says so in one line and ends with status 1, never a
// crash or a hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "program_run.h"
#include "short_of_memory.h"

namespace {

constexpr size_t MB = size_t{1} << 20;

std::string workDir() {
  static const std::string dir = "/tmp/petalhum-limits-" + std::to_string(getpid());
  std::system(("mkdir -p " + dir).c_str());
  return dir;
}

// 1 GB holds the program and the OpenGL driver with its two threads for each
// of up to 32 cores (about 460 MB on eight); the program reserved 1.6 to 2.1
// GB when each thread had a heap of its own.
TEST(AddressSpaceLimit, At1GBTheGamePlays) {
  if (UNDER_ASAN) GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
  TXServer server;
  ASSERT_TRUE(server.ready()) << "no Xvfb";
  TGameRun game(server, PETALHUM_TRACED_EXE, workDir(), "1gb", {.addressSpaceLimit = 1024 * MB});
  ASSERT_TRUE(game.waitForPresents(10, 30)) << "no title; the game said: " << game.errors();
  server.tap("space");
  EXPECT_TRUE(game.waitForPresents(game.presents().size() + 60, 10))
      << "the meadow did not run; the game said: " << game.errors();
  server.tap("Escape");
  EXPECT_EQ(game.waitExit(5), 0) << game.errors();
  EXPECT_EQ(game.errors(), "");
}

// 400 MB is less than the OpenGL driver needs on any number of cores.
TEST(AddressSpaceLimit, At400MBTheProgramSaysSoInOneLine) {
  if (UNDER_ASAN) GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
  TXServer server;
  ASSERT_TRUE(server.ready()) << "no Xvfb";
  TGameRun game(server, PETALHUM_TRACED_EXE, workDir(), "400mb", {.addressSpaceLimit = 400 * MB});
  EXPECT_EQ(game.waitExit(10), 1) << game.errors();
  EXPECT_EQ(game.errors(),
            "petalhum: cannot open the display: not enough memory (the address space is limited "
            "to 400 MB)\n");
}

}  // namespace
