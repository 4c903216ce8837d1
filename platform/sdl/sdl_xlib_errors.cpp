// What the program says when its X server goes away.
//
// Xlib calls its fatal-error handler from whichever thread finds the
// connection broken, and exits when the handler returns; its own handler
// first prints one or two lines about the server. SDL loads Xlib itself at
// run time and sets no such handler, so the program's own is set in the same
// library before SDL connects.
//
// Mesa's GLX, while it sets up a window and context, reads replies of its
// own and dies of a segmentation fault when the server has gone between two
// of them. So a fault that comes while a connection to the server has been
// shut by the other end is that same loss; any other is left to what handled
// faults before (the default, or a sanitizer).
#include "sdl_xlib_errors.h"

#if defined(__unix__) && !defined(__APPLE__)
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#endif

namespace {

#if defined(__unix__) && !defined(__APPLE__)
using TIoErrorHandler = int (*)(void* display);
using TSetIoErrorHandler = TIoErrorHandler (*)(TIoErrorHandler);

constexpr int MAX_DESCRIPTOR = 1024;  // the ones looked at for SDL's connections
constexpr int MAX_CONNECTIONS = 4;

std::bitset<MAX_DESCRIPTOR> socketsBefore;
int connections[MAX_CONNECTIONS];
int connectionCount = 0;
struct sigaction previousFault {};

bool isSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether the server has shut one of the connections; safe in a signal handler.
bool serverGone() {
  for (int i = 0; i < connectionCount; ++i) {
    pollfd p{connections[i], POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return true;
  }
  return false;
}

// Must not return; write() and _exit() are what is safe on any thread, with
// other threads (the sound, the driver's) still running.
[[noreturn]] void sayLostAndExit() {
  static const char LINE[] = "petalhum: lost the display\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, LINE, sizeof LINE - 1);
  _exit(1);
}

int onIoError(void*) { sayLostAndExit(); }

void onFault(int) {
  if (serverGone()) sayLostAndExit();
  // Not the display: the fault comes again on return, and goes where it went before.
  sigaction(SIGSEGV, &previousFault, nullptr);
}
#endif

}  // namespace

void exitWhenDisplayLost() {
#if defined(__unix__) && !defined(__APPLE__)
  // Kept open for the whole run, so the handler stays set in the library SDL uses.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!xlib) return;
  auto set = reinterpret_cast<TSetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (!set) return;
  set(onIoError);
  connectionCount = 0;
  for (int fd = 0; fd < MAX_DESCRIPTOR; ++fd) socketsBefore[fd] = isSocket(fd);
#endif
}

void noteDisplayConnections() {
#if defined(__unix__) && !defined(__APPLE__)
  for (int fd = 0; fd < MAX_DESCRIPTOR && connectionCount < MAX_CONNECTIONS; ++fd) {
    if (!socketsBefore[fd] && isSocket(fd)) connections[connectionCount++] = fd;
  }
  static bool handling = false;
  if (connectionCount == 0 || handling) return;
  handling = true;
  struct sigaction action {};
  action.sa_handler = onFault;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &previousFault);
#endif
}
