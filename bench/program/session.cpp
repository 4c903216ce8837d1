// The real program on an X server of the benchmark's own.
#include "session.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Sleep between checks in both wait loops, so polling the trace file and the child costs little.
constexpr auto POLL = std::chrono::milliseconds(5);
constexpr int START_ATTEMPTS = 3;  // a server now and then fails to come up

// A missing or unreadable file yields an empty string, which the parsers below treat as no lines
// or no samples.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Kills the child and reaps it so no zombie stays. Setting pid to -1 makes a second call do
// nothing.
void stopChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

// Same clock as the trace lines, so their ns compare directly. For example, 2 s and 5 ns gives
// 2000000005.
int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

TXServer::TXServer() {
  // The loop stops at the first attempt that leaves display_ set.
  for (int attempt = 0; attempt < START_ATTEMPTS && !display_; ++attempt) start();
  if (!display_) throw std::runtime_error("Xvfb did not start (is it installed?)");
}

void TXServer::start() {
  int fds[2];
  // With -displayfd, Xvfb writes the display number it picked to fds[1], and the parent reads it
  // from fds[0].
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only if exec fails. The write end then closes unwritten, so the parent's read
    // returns 0.
    _exit(127);
  }
  // The parent drops its write end, so read sees end of file if the child dies without writing.
  close(fds[1]);
  char number[32] = {};
  // Blocks until Xvfb reports its number. One byte is kept zero so strcspn stops, and "5\n"
  // becomes ":5".
  const ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (got > 0) {
    name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    display_ = XOpenDisplay(name_.c_str());
  }
  // A failed attempt kills and reaps its child before the next attempt forks another.
  if (!display_) stopChild(pid_);
}

TXServer::~TXServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void TXServer::tap(const char* key) {
  // Each event is flushed before the 50 ms hold, so the server sees a press held for that long and
  // then a release.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key));
  XTestFakeKeyEvent(display_, code, True, 0);
  XFlush(display_);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeKeyEvent(display_, code, False, 0);
  XFlush(display_);
}

TGameRun::TGameRun(const TXServer& server, const std::string& exe,
                   const std::vector<std::string>& args, const std::string& workDir,
                   const std::string& tag)
    : tracePath_(workDir + "/" + tag + ".trace"),
      soundPath_(workDir + "/" + tag + ".raw"),
      errorPath_(workDir + "/" + tag + ".stderr") {
  // Removing files from an earlier run with the same tag keeps trace() and sound() from reading
  // them.
  std::remove(tracePath_.c_str());
  std::remove(soundPath_.c_str());
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Taken in the parent before the fork, so trace times measured from it include the fork and
  // exec.
  startNs_ = monotonicNs();
  pid_ = fork();
  if (pid_ == 0) {
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("PETALHUM_TRACE_FRAMES", tracePath_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundPath_.c_str(), 1);
    // Standard error goes to errorPath_ for errors(), and standard output is discarded.
    const int err = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) dup2(nowhere, 1);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
}

TGameRun::~TGameRun() { stopChild(pid_); }

std::vector<TTraceLine> TGameRun::trace() const {
  std::vector<TTraceLine> lines;
  std::istringstream in(fileText(tracePath_));
  std::string line;
  while (std::getline(in, line)) {
    // The last space splits the line, since the stage name may hold spaces: "picture
    // incbin::title.png 123" gives that name and 123.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;  // a line still being written
    lines.push_back({line.substr(0, space), std::atoll(line.c_str() + space + 1)});
  }
  return lines;
}

std::vector<int64_t> TGameRun::presents() const {
  std::vector<int64_t> times;
  for (const TTraceLine& line : trace()) {
    if (line.what == "present") times.push_back(line.ns);
  }
  return times;
}

bool TGameRun::waitForPresents(size_t count, double timeoutS) {
  const int64_t end = monotonicNs() + static_cast<int64_t>(timeoutS * 1e9);
  while (monotonicNs() < end) {
    // Presents are checked before exit, so frames written just before the program ended still
    // count.
    if (presents().size() >= count) return true;
    // Reaping sets pid_ to -1, after which peakBytes() returns 0 and the destructor does nothing.
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return presents().size() >= count;
    }
    std::this_thread::sleep_for(POLL);
  }
  return false;
}

int TGameRun::waitExit(double timeoutS) {
  const int64_t end = monotonicNs() + static_cast<int64_t>(timeoutS * 1e9);
  while (pid_ > 0 && monotonicNs() < end) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A program killed by a signal reports 128 plus its number, so SIGKILL gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(POLL);
  }
  return -1;
}

int64_t TGameRun::peakBytes() const {
  if (pid_ <= 0) return 0;
  std::istringstream in(fileText("/proc/" + std::to_string(pid_) + "/status"));
  std::string line;
  while (std::getline(in, line)) {
    // atoll skips the spaces after "VmHWM:", so "VmHWM:   2048 kB" gives 2048 * 1024 bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;  // in kB
  }
  return 0;
}

std::vector<int16_t> TGameRun::sound() const {
  const std::string bytes = fileText(soundPath_);
  // Halving the byte count drops a trailing odd byte of a sample still being written.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::string TGameRun::errors() const { return fileText(errorPath_); }

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Linear between the two nearest ranks.
  const double at = share * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}
