// The frame trace written to a file.
#include "sdl_trace_file.h"

TFrameTraceFile::TFrameTraceFile(const std::string& path)
    : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "w")) {
  mark("trace");
}

TFrameTraceFile::~TFrameTraceFile() {
  if (file_) std::fclose(file_);
}

void TFrameTraceFile::mark(const char* what, const char* detail) {
  if (!file_) return;
  std::fprintf(file_, "%s%s%s %lld\n", what, *detail ? " " : "", detail,
               static_cast<long long>(steadyNs()));
  std::fflush(file_);  // a reader follows the file while the game runs
}
