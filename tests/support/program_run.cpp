// The real program on an X server of its own.
#include "program_run.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// The pause between checks in the waits below, so a wait notices its condition within about 5 ms.
constexpr auto POLL = std::chrono::milliseconds(5);
// With 5 attempts and the pause growing by 200 ms each time, the waits before attempts 1 to 4 are
// 200, 400, 600 and 800 ms, so a server that never starts costs about 2 s in pauses.
constexpr int START_ATTEMPTS = 5;
constexpr auto START_PAUSE = std::chrono::milliseconds(200);  // times the attempts so far

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, since both
// iterators start at the end.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// SIGKILL then a blocking waitpid reaps the child, so no zombie is left; pid is set to -1, so a
// second call, or a later destructor, does nothing.
void stopChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The cast to 64 bits comes before the multiply; for example 3 s and 250 ns give 3000000250.
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

TXServer::TXServer(int width, int height) : width_(width), height_(height) {
  // Servers started at the same moment elsewhere can race this one for a
  // display number; a later attempt, after a pause, finds a free one.
  for (int attempt = 0; attempt < START_ATTEMPTS && !display_; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(START_PAUSE * attempt);
    start();
  }
}

// Xvfb with -displayfd picks a free display number itself and writes it to the pipe's write end,
// which the parent reads before it connects.
void TXServer::start() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // Only the server's standard error is discarded; its standard output stays as the test's.
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    // -noreset keeps the server up when its last client disconnects, and -nolisten tcp leaves only
    // local connections.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit leaves the parent's copied stdio buffers and atexit
    // handlers alone.
    _exit(127);
  }
  // The parent must close its copy of the write end, or read would block forever if Xvfb died
  // without writing; with it closed, read returns 0.
  close(fds[1]);
  char number[32] = {};
  // At most 31 bytes are read, so the zeroed last byte always ends the string for strcspn: "5\n"
  // gives the name ":5".
  const ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (got > 0) {
    name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    display_ = XOpenDisplay(name_.c_str());
  }
  // A server that wrote nothing, or that refused the connection, is killed so the next attempt
  // starts clean; after a failed fork pid_ is -1 and this does nothing.
  if (!display_) stopChild(pid_);
}

// SIGTERM lets the server shut down on its own terms; after stop() both members are cleared and
// nothing here runs again.
TXServer::~TXServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void TXServer::stop() {
  // Our own connection first, while the server can still answer: Xlib ends
  // the whole process when a connection breaks under it.
  if (display_) XCloseDisplay(display_);
  // Cleared so that ready() turns false and the destructor does not close the connection twice.
  display_ = nullptr;
  stopChild(pid_);
}

void TXServer::movePointer(int x, int y) {
  // The 0 is the delay in ms; XFlush sends the request at once instead of leaving it in Xlib's
  // buffer.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, 0);
  XFlush(display_);
}

void TXServer::button(bool down) {
  XTestFakeButtonEvent(display_, 1, down, 0);
  XFlush(display_);
}

void TXServer::key(const char* key, bool down) {
  // The X key name goes to a keysym, then to the keycode the server's current keymap gives it.
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(key)), down, 0);
  XFlush(display_);
}

void TXServer::tap(const char* key) {
  this->key(key, true);
  // The key stays down 50 ms, so a program that polls once per frame sees it held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  this->key(key, false);
}

// Each pixel value is split by shifts, red from bits 16 to 23, green from 8 to 15 and blue from 0
// to 7; for example 0xFF8000 gives 255, 128, 0.
TShot TXServer::shot() {
  TShot s;
  s.width = width_;
  s.height = height_;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, width_, height_,
                            AllPlanes, ZPixmap);
  s.pixels.resize(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      s.pixels[static_cast<size_t>(y) * width_ + x] = {static_cast<int>((p >> 16) & 255),
                                                       static_cast<int>((p >> 8) & 255),
                                                       static_cast<int>(p & 255)};
    }
  }
  XDestroyImage(image);
  return s;
}

TGameRun::TGameRun(const TXServer& server, const std::string& exe, const std::string& workDir,
                   const std::string& tag, const TRunOptions& options)
    : tracePath_(workDir + "/" + tag + ".trace"),
      soundPath_(workDir + "/" + tag + ".raw"),
      errorPath_(workDir + "/" + tag + ".stderr") {
  // Stale files from an earlier run with the same tag are removed, so trace() and sound() never
  // read that run's data before the new program writes.
  std::remove(tracePath_.c_str());
  std::remove(soundPath_.c_str());
  std::vector<std::string> words;
  if (!options.strace.empty()) {
    // -f follows child processes, -ttt stamps each call with the epoch time in microseconds, and
    // -o writes the log to the given file.
    words = {"strace", "-f", "-ttt", "-e", "trace=%file,%network,%desc", "-o", options.strace};
  }
  // The index of `exe` in argv: 0 for a plain run, 7 under strace.
  const size_t program = words.size();
  words.push_back(exe);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // The pointers point into `words`, which lives until exec in the child's copy of memory.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Taken before the fork, so it comes before any time the program writes in its trace.
  startNs_ = monotonicNs();
  pid_ = fork();
  if (pid_ == 0) {
    setenv("DISPLAY", server.name().c_str(), 1);
    if (options.traceFrames) setenv("PETALHUM_TRACE_FRAMES", tracePath_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", options.audioDriver.c_str(), 1);
    if (options.audioDriver == "disk") setenv("SDL_DISKAUDIOFILE", soundPath_.c_str(), 1);
    // Applied last, so these entries override the variables set above.
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.addressSpaceLimit > 0) {
      // Soft and hard limits are both set, so the program cannot raise its own limit.
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    const int err = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) dup2(nowhere, 1);
    // execvp finds strace on PATH; if it is missing, execvp returns and execv below runs `exe`
    // itself, with argv starting at `exe`.
    if (program > 0) execvp(argv[0], argv.data());
    // execv takes `exe` as a path, with no PATH search.
    execv(exe.c_str(), argv.data() + program);
    _exit(127);
  }
}

// Kills the program if it still runs; one already reaped by a wait is left alone.
TGameRun::~TGameRun() { stopChild(pid_); }

std::vector<TTraceLine> TGameRun::trace() const {
  std::vector<TTraceLine> lines;
  std::istringstream in(fileText(tracePath_));
  std::string line;
  while (std::getline(in, line)) {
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

// The trace is checked before the process, so frames written just before an exit still count;
// after an exit the trace is read once more.
bool TGameRun::waitForPresents(size_t count, double timeoutS) {
  const int64_t end = monotonicNs() + static_cast<int64_t>(timeoutS * 1e9);
  while (monotonicNs() < end) {
    if (presents().size() >= count) return true;
    // WNOHANG reaps a finished child without blocking; pid_ goes to -1, and the status is not kept
    // for waitExit.
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return presents().size() >= count;
    }
    std::this_thread::sleep_for(POLL);
  }
  return false;
}

// Gives the exit code, or 128 plus the signal number as a shell does: a SIGKILL (9) gives 137. It
// gives -1 on a timeout or when the child was already reaped.
int TGameRun::waitExit(double timeoutS) {
  const int64_t end = monotonicNs() + static_cast<int64_t>(timeoutS * 1e9);
  while (pid_ > 0 && monotonicNs() < end) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(POLL);
  }
  return -1;
}

size_t TGameRun::stall(double seconds) {
  if (pid_ <= 0) return presents().size();
  kill(pid_, SIGSTOP);
  // The deadline starts at the SIGSTOP, so the wait for the stop and the read of the trace count
  // toward `seconds`; the sleep below is clamped at 0 if they took longer.
  const int64_t end = monotonicNs() + static_cast<int64_t>(seconds * 1e9);
  // Stopped once the kernel says so; only then is the trace at rest.
  siginfo_t info{};
  // WNOWAIT reads the stop without using up the report, so a later waitpid still sees the child.
  waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOWAIT);
  const size_t presented = presents().size();
  std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<int64_t>(0, end - monotonicNs())));
  kill(pid_, SIGCONT);
  return presented;
}

int64_t TGameRun::peakBytes() const {
  if (pid_ <= 0) return 0;
  std::istringstream in(fileText("/proc/" + std::to_string(pid_) + "/status"));
  std::string line;
  while (std::getline(in, line)) {
    // A line such as "VmHWM:    2048 kB": atoll skips the spaces and stops at " kB", giving 2048 ×
    // 1024 = 2097152.
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;  // in kB
  }
  return 0;
}

// The standard error written so far; empty if the file was never created.
std::string TGameRun::errors() const { return fileText(errorPath_); }
