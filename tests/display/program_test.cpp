// The program where no display can be had: one line on stderr, a non-zero
// exit, at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TRun {
  // status also stays -1 if the pipes cannot be made, if the child ends by a signal, or if either
  // pipe is still open when the deadline passes.
  int status = -1;  // exit status; -1 when it had to be killed
  std::string out, err;
};

// Runs the program with the test's environment less every display setting,
// plus `extra`; kills it after `limitMs`.
TRun runProgram(const std::vector<std::string>& extra, int limitMs = 20000) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name is the text before the first '='. Dropping these four names leaves the child with
    // none of them, and the extra entries are appended after the rest.
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
        name != "MESA_GL_VERSION_OVERRIDE") {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  // envp points into env's own strings, so env must stay unchanged until execve has taken them.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t child = fork();
  // In the child, stdout and stderr go into the pipes. If execve fails, _exit(127) ends the child
  // without running the test's exit handlers, and 127 then fails the status check.
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    char* argv[] = {const_cast<char*>("petalhum"), nullptr};
    execve(PETALHUM_EXE, argv, envp.data());
    _exit(127);
  }
  // The parent closes its copies of the write ends; otherwise reads would never see end of file.
  close(out[1]);
  close(err[1]);
  TRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 100 ms poll lets the deadline be checked. Reading from both pipes keeps either one from
    // filling and stalling the child. A read of 0 or an error closes that pipe.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        text[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // A child still writing at the deadline is killed. waitpid reaps it in both cases.
  if (open > 0) kill(child, SIGKILL);
  waitpid(child, &status, 0);
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (open == 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST(ProgramTest, WithoutADisplayItSaysWhyOnOneLineAndStops) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "needs an X server (run under xvfb-run)";
  struct TCase {
    const char* name;
    std::vector<std::string> env;
    const char* says;
  };
  const TCase cases[] = {
      {"no display set", {}, "petalhum: cannot open the display: no display to show on"},
      {"an X server that is not there", {"DISPLAY=:65000"},
       "petalhum: cannot open the display: "},
      {"SDL's dummy driver asked for", {"SDL_VIDEODRIVER=dummy"},
       "petalhum: cannot open the display: no window: "},
  };
  for (const TCase& c : cases) {
    const TRun run = runProgram(c.env);
    EXPECT_EQ(run.status, 1) << c.name << ": stderr " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    // rfind from position 0 can match only at the start, so stderr must begin with the expected
    // text, and its single newline must be its last byte.
    EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << c.name << ": expected a line starting \"" << c.says
                                           << "\", got \"" << run.err << "\"";
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": not one line: " << run.err;
  }
}

}  // namespace
