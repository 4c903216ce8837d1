// The figures the program benchmarks print from their runs, the CPU time and
// cores of the processes they measure, and the child processes they measure in.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The value below which `share` of `values` lie, linear between the two
// nearest ranks; 0 for none.
inline double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = share * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

inline double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// CPU time this process has used, s: every thread, the driver's drawing threads too.
inline double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time another process has used, s: the X server, which takes each frame's pixels.
inline double serverSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Keeps a process (0: this one) to the first `cores` cores.
inline void pinTo(pid_t pid, int cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = 0; c < cores; ++c) CPU_SET(c, &set);
  sched_setaffinity(pid, sizeof set, &set);
}

// Runs `measure` in a child process on X display `display` and the first
// `cores` cores (0: all; else the software driver is told to use that many
// threads too), and returns what it returned: a plain struct that says
// itself whether it holds figures, as its default value does not. What it
// throws is printed after `name`.
template <typename TFigures, typename TMeasure>
TFigures measureInChild(const char* name, const std::string& display, int cores,
                        const TMeasure& measure) {
  static_assert(std::is_trivially_copyable_v<TFigures>);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("no pipe");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TFigures f{};
    try {
      setenv("DISPLAY", display.c_str(), 1);
      if (cores) {
        setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 1);
        pinTo(0, cores);
      }
      f = measure();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", name, error.what());
    }
    if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  TFigures f{};
  if (read(fds[0], &f, sizeof f) != sizeof f) f = {};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return f;
}

// The screens and cores a benchmark is asked for: "WxH" adds a screen size,
// "all" every core, a number that many cores. False when `arg` is neither.
struct TScreensAndCores {
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> coreCounts;  // 0: all

  bool take(const std::string& arg) {
    int w = 0, h = 0;
    if (std::sscanf(arg.c_str(), "%dx%d", &w, &h) == 2) {
      sizes.emplace_back(w, h);
    } else if (arg == "all") {
      coreCounts.push_back(0);
    } else if (std::atoi(arg.c_str()) > 0) {
      coreCounts.push_back(std::atoi(arg.c_str()));
    } else {
      return false;
    }
    return true;
  }
};
