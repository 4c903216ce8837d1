// The real program run by a benchmark: on an X server of the benchmark's own
// (Xvfb), with its frame trace on (PETALHUM_TRACE_FRAMES) and its sound going
// to a file through SDL's disk audio driver, driven by XTest key presses.
// Times are ns on CLOCK_MONOTONIC, the clock the trace writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

int64_t monotonicNs();

// An Xvfb of 1024 x 768 that picks its own display number and never resets.
class TXServer {
 public:
  TXServer();  // throws std::runtime_error when none starts
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  const std::string& name() const { return name_; }  // ":5"
  void tap(const char* key);  // presses and releases a key by its X name ("space", "Escape")

 private:
  void start();  // one attempt; display_ stays null when it fails

  pid_t pid_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

struct TTraceLine {
  std::string what;  // "trace", "video", "display", "picture incbin::title.png", "present", ...
  int64_t ns = 0;
};

// One run of a program on the server; killed when it goes out of scope.
class TGameRun {
 public:
  // Starts `exe` with `args`; its trace, sound and standard error go to files
  // in `workDir` named after `tag`.
  TGameRun(const TXServer& server, const std::string& exe, const std::vector<std::string>& args,
           const std::string& workDir, const std::string& tag);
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
  // VmHWM (peak resident memory) of the running program, in bytes; 0 if gone.
  int64_t peakBytes() const;
  // The sound it played so far: 16-bit stereo at 44.1 kHz.
  std::vector<int16_t> sound() const;
  std::string errors() const;  // its standard error

 private:
  pid_t pid_ = -1;
  int64_t startNs_ = 0;
  std::string tracePath_, soundPath_, errorPath_;
};

// The median of `values` (which it sorts), and the value below which `share` of them lie.
double median(std::vector<double> values);
double percentile(std::vector<double> values, double share);
