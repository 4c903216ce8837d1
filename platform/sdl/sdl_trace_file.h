// The frame trace written to a file, for the start-up and pacing benchmarks
// (bench/program/), which follow it from another process while the game
// runs. Only the benchmarks' build of the program (petalhum_traced) has it:
// the program as shipped writes no file.
#pragma once

#include <cstdio>
#include <string>

#include "sdl_pacing.h"

class TFrameTraceFile : public TFrameTrace {
 public:
  // Opens the file and writes "trace <now>"; when it cannot, marks nothing.
  explicit TFrameTraceFile(const std::string& path);
  ~TFrameTraceFile() override;
  TFrameTraceFile(const TFrameTraceFile&) = delete;
  TFrameTraceFile& operator=(const TFrameTraceFile&) = delete;

  bool on() const { return file_ != nullptr; }
  // A line "<what>[ detail] <ns>", ns on the steady clock (CLOCK_MONOTONIC on
  // Linux, so another process can compare), flushed at once.
  void mark(const char* what, const char* detail = "") override;

 private:
  std::FILE* file_ = nullptr;
};
