// The real program run from outside, by the play-through tests and the
// program benchmarks: on an X server of its own (Xvfb), driven by XTest
// input, watched through screenshots, its frame trace (written by the
// benchmarks' build, petalhum_traced, where PETALHUM_TRACE_FRAMES says) and
// the sound SDL's disk audio driver writes to a file. Times are ns on
// CLOCK_MONOTONIC, the clock the trace writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "samples.h"

struct _XDisplay;

int64_t monotonicNs();

struct TRgb {
  int r, g, b;
};

// A screenshot of the whole X screen.
struct TShot {
  int width = 0, height = 0;
  std::vector<TRgb> pixels;  // row by row from the top left
  TRgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An Xvfb of `width` x `height` that picks its own display number and never
// resets; stopped when it goes out of scope.
class TXServer {
 public:
  TXServer(int width = 1024, int height = 768);  // ready() says whether one started
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  bool ready() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }  // ":5"
  int width() const { return width_; }
  int height() const { return height_; }
  pid_t pid() const { return pid_; }  // the Xvfb process, to pin or to time

  void movePointer(int x, int y);        // to a screen pixel
  void button(bool down);                // the first (left) mouse button
  void key(const char* key, bool down);  // a key by its X name ("space", "Escape", "Right")
  void tap(const char* key);             // pressed, and released 50 ms later
  TShot shot();                          // the whole screen as it is now
  void stop();  // at once (SIGKILL), as when it crashes; nothing above may be called after

 private:
  void start();  // one attempt; display_ stays null when it fails

  int width_, height_;
  pid_t pid_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

// How a program is run on the server.
struct TRunOptions {
  std::vector<std::string> args{};
  std::string audioDriver = "disk";  // SDL's; "disk" writes the sound to a file
  bool traceFrames = true;           // asks for the frame trace, to a file
  // When set, the program runs under strace, which logs its file, network and
  // descriptor calls to this file (without strace installed it runs plain).
  std::string strace{};
  std::vector<std::pair<std::string, std::string>> environment{};  // set besides the above
  size_t addressSpaceLimit = 0;  // bytes the program may map (as `ulimit -v` sets); 0: no limit
};

struct TTraceLine {
  std::string what;  // "trace", "video", "display", "picture incbin::title.png", "present", ...
  int64_t ns = 0;
};

// One run of a program on the server; killed when it goes out of scope.
class TGameRun {
 public:
  // Starts `exe`; its frame trace, sound and standard error go to files in
  // `workDir` named after `tag` (<tag>.trace, <tag>.raw, <tag>.stderr).
  TGameRun(const TXServer& server, const std::string& exe, const std::string& workDir,
           const std::string& tag, const TRunOptions& options = {});
  ~TGameRun();
  TGameRun(const TGameRun&) = delete;
  TGameRun& operator=(const TGameRun&) = delete;

  int64_t startNs() const { return startNs_; }  // just before the fork
  std::vector<TTraceLine> trace() const;        // as much as is written so far
  std::vector<int64_t> presents() const;        // the times of the presented frames
  // Waits until `count` frames have been presented; false on timeout or exit.
  bool waitForPresents(size_t count, double timeoutS);
  // Waits for the program to end: its exit status, or -1 on timeout.
  int waitExit(double timeoutS);
  // Stops the program (SIGSTOP) for `seconds` and lets it go on (SIGCONT),
  // as a machine that stalls would. Returns how many frames it had presented
  // when it stopped.
  size_t stall(double seconds);
  // VmHWM (peak resident memory) of the running program, in bytes; 0 if gone.
  int64_t peakBytes() const;
  // The sound it played so far: 16-bit stereo at 44.1 kHz.
  std::vector<int16_t> sound() const { return readSamples(soundPath_); }
  std::string errors() const;  // its standard error

 private:
  pid_t pid_ = -1;
  int64_t startNs_ = 0;
  std::string tracePath_, soundPath_, errorPath_;
};
