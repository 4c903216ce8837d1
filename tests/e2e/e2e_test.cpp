// The whole game as a player uses it: the real program on its own X server,
// driven by real X input events, watched through screenshots and heard
// through SDL's disk audio driver. Nothing of the game is mocked or read
// from its memory.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "embedded.h"
#include "program_run.h"
#include "sound.h"

namespace {

using namespace std::chrono_literals;
using TEnvironment = std::vector<std::pair<std::string, std::string>>;
using TClock = std::chrono::steady_clock;

constexpr TRgb SKY = {100, 200, 255};
constexpr TRgb GROUND = {240, 60, 150};
constexpr TRgb TITLE_SKY_TOP = {93, 159, 195};
constexpr TRgb TITLE_SKY_LOW = {123, 204, 236};
constexpr TRgb RAIN = {0, 102, 255};

bool near(TRgb a, TRgb b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string artefactDir() {
  const char* dir = std::getenv("PETALHUM_E2E_ARTEFACTS");
  static const std::string own = "/tmp/petalhum-e2e-" + std::to_string(getpid());
  return dir ? dir : own;
}

// The program played: the native build, or what PETALHUM_E2E_PROGRAM names
// (tools/test-windows.sh: the Windows build under Wine).
std::string programUnderTest() {
  const char* program = std::getenv("PETALHUM_E2E_PROGRAM");
  return program && *program ? program : PETALHUM_EXE;
}

// Writes a screenshot as a PNG among the artefacts; returns its path.
std::string save(const TShot& shot, const std::string& name) {
  std::string cmd = "mkdir -p " + artefactDir();
  if (std::system(cmd.c_str()) != 0) return "";
  std::string path = artefactDir() + "/" + name + ".png";
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = shot.width;
  image.height = shot.height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  rgb.reserve(shot.pixels.size() * 3);
  for (const TRgb& p : shot.pixels) {
    rgb.push_back(static_cast<uint8_t>(p.r));
    rgb.push_back(static_cast<uint8_t>(p.g));
    rgb.push_back(static_cast<uint8_t>(p.b));
  }
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  return path;
}

// The picture area: 1024 x 768 scaled to fit the screen, centred.
struct TView {
  double scale = 1, left = 0, top = 0;
  static TView of(int screenW, int screenH) {
    TView v;
    v.scale = std::min(screenW / 1024.0, screenH / 768.0);
    v.left = (screenW - 1024 * v.scale) / 2;
    v.top = (screenH - 768 * v.scale) / 2;
    return v;
  }
  int sx(double x) const { return static_cast<int>(left + x * scale); }
  int sy(double y) const { return static_cast<int>(top + y * scale); }
};

// An X server of our own, and the game running on it.
class TSession : public TXServer {
 public:
  TSession(int width, int height) : TXServer(width, height), view_(TView::of(width, height)) {}

  const TView& view() const { return view_; }

  // Starts the game; its sound, standard error and any strace log go among
  // the artefacts, named after `tag`.
  void startGame(const std::string& tag, TRunOptions options) {
    std::system(("mkdir -p " + artefactDir()).c_str());
    options.traceFrames = false;  // the game as a player runs it
    game_.emplace(*this, programUnderTest(), artefactDir(), tag, options);
  }
  TGameRun& game() { return *game_; }

  // Polls screenshots until `test` holds; returns the last one.
  TShot waitFor(const std::function<bool(const TShot&)>& test, std::chrono::milliseconds limit,
                bool* held) {
    auto end = TClock::now() + limit;
    TShot s = shot();
    while (!test(s) && TClock::now() < end) {
      std::this_thread::sleep_for(100ms);
      s = shot();
    }
    *held = test(s);
    return s;
  }

  // Moves the pointer to a point of the 1024 x 768 picture.
  void pointTo(int x, int y) { movePointer(view_.sx(x + 0.5), view_.sy(y + 0.5)); }

 private:
  TView view_;
  std::optional<TGameRun> game_;
};

// Counts the pixels of a region of the picture area that satisfy `test`.
int countIn(const TShot& s, const TView& v, int x0, int y0, int x1, int y1,
            const std::function<bool(TRgb)>& test) {
  int n = 0;
  for (int y = v.sy(y0); y < v.sy(y1); ++y) {
    for (int x = v.sx(x0); x < v.sx(x1); ++x) n += test(s.at(x, y));
  }
  return n;
}

bool isMeadow(const TShot& s, const TView& v) {
  return near(s.at(v.sx(8), v.sy(8)), SKY) && near(s.at(v.sx(1015), v.sy(200)), SKY) &&
         near(s.at(v.sx(8), v.sy(760)), GROUND) && near(s.at(v.sx(1015), v.sy(700)), GROUND);
}

bool isTitle(const TShot& s, const TView& v) {
  // Title pixels (2, 2) and (2, 180): the top and the lowest sky band, at 4 x.
  return near(s.at(v.sx(9), v.sy(9)), TITLE_SKY_TOP) &&
         near(s.at(v.sx(9), v.sy(4 * 150 + 2)), TITLE_SKY_LOW);
}

// Waits for the title picture to fill the picture area; `held` says whether
// it came.
TShot awaitTitle(TSession& x, bool* held) {
  return x.waitFor([&](const TShot& s) { return isTitle(s, x.view()); }, 30s, held);
}

// The captured sound (16-bit stereo) less the music, which the game plays
// from its start at unity gain: what is left is every other sound. The two
// are aligned on their first sounding frame.
std::vector<int> withoutMusic(const std::vector<int16_t>& captured) {
  const size_t count = captured.size();
  TSound music;
  music.name = "track1.ogg";
  decodeOgg(embeddedAsset("track1.ogg"), music);
  auto firstSound = [](const std::vector<int16_t>& samples) {  // as a sample index
    return std::min(firstSoundFrame(samples), samples.size() / 2) * 2;
  };
  const size_t musicStart = firstSound(music.samples);
  const size_t capturedStart = firstSound(captured);
  std::vector<int> rest(count, 0);
  for (size_t i = capturedStart; i < count; ++i) {
    const size_t m = (musicStart + i - capturedStart) % music.samples.size();
    rest[i] = captured[i] - music.samples[m];
  }
  return rest;
}

// The sound the game has played so far. Some sound devices pad with silence
// whenever the program is a moment late (Wine's, by whole periods of its own);
// where PETALHUM_E2E_SOUND_PERIOD gives that period in frames, those runs of
// silent frames are taken out first, since the game played none of them.
std::vector<int16_t> heard(const TGameRun& game) {
  std::vector<int16_t> sound = game.sound();
  const char* setting = std::getenv("PETALHUM_E2E_SOUND_PERIOD");
  const size_t period = setting ? std::strtoul(setting, nullptr, 10) : 0;
  if (period == 0) return sound;
  const size_t frames = sound.size() / 2;
  auto silent = [&](size_t f) { return sound[2 * f] == 0 && sound[2 * f + 1] == 0; };
  std::vector<int16_t> kept;
  kept.reserve(sound.size());
  size_t f = 0;
  while (f < frames) {
    size_t end = f;
    while (end < frames && silent(end)) ++end;
    const size_t run = end - f;
    if (run == 0) {
      kept.push_back(sound[2 * f]);
      kept.push_back(sound[2 * f + 1]);
      ++f;
      continue;
    }
    // Leading silence is the game's own; padding comes in whole periods.
    if (kept.empty() || run % period != 0) kept.insert(kept.end(), &sound[2 * f], &sound[2 * end]);
    f = end;
  }
  return kept;
}

// Mean absolute sample of a stretch of a 44.1 kHz stereo signal.
template <typename TSample>
double loudness(const std::vector<TSample>& samples, double fromSeconds, double toSeconds) {
  size_t from = std::min(samples.size(), static_cast<size_t>(std::max(fromSeconds, 0.0) * 88200));
  size_t to = std::min(samples.size(), static_cast<size_t>(toSeconds * 88200));
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += std::abs(static_cast<double>(samples[i]));
  return sum / static_cast<double>(to - from);
}

double seconds(const std::vector<int16_t>& sound) {
  return static_cast<double>(sound.size()) / (44100.0 * 2);
}

#define SHOW(shot, name) " (screenshot: " << save(shot, name) << ")"

// Plays the game through; `environment` is set for the program, and the
// title's screenshot goes to `titleShot` when given.
void playThrough(int width, int height, bool leaveWithButton, const std::string& tag,
                 const TEnvironment& environment = {}, TShot* titleShot = nullptr) {
  TSession x(width, height);
  ASSERT_TRUE(x.ready()) << "no Xvfb";
  const TView& v = x.view();
  x.pointTo(512, 384);
  x.startGame(tag, {.environment = environment});

  // 1. The title shows at once, filling the picture area, with the music.
  bool held = false;
  TShot title = awaitTitle(x, &held);
  ASSERT_TRUE(held) << "no title picture; the game said: " << x.game().errors()
                    << SHOW(title, tag + "-1-title");
  if (titleShot) *titleShot = title;
  std::this_thread::sleep_for(1500ms);
  const std::vector<int16_t> music = heard(x.game());
  const double now = seconds(music);
  EXPECT_GT(loudness(music, now - 1.0, now), 30.0)
      << "the music is silent under the title";

  // 2. Leaving the title: the fade, then the meadow with bees.
  if (leaveWithButton) {
    x.button(true);
    std::this_thread::sleep_for(100ms);
    x.button(false);
  } else {
    x.tap("space");
  }
  TShot meadow = x.waitFor([&](const TShot& s) { return isMeadow(s, v); }, 5s, &held);
  ASSERT_TRUE(held) << "no meadow after the title" << SHOW(meadow, tag + "-2-meadow");
  int bees = countIn(meadow, v, 0, 0, 1024, 768, [](TRgb p) {
    return near(p, {235, 232, 64}, 40);  // the plain bee's yellow, as drawn far away
  });
  EXPECT_GT(bees, 0) << "no bees in the meadow" << SHOW(meadow, tag + "-2-meadow");

  // 3. The pointer at the centre: the white cloud settles above the centre
  // line, its body about 64 units up and 500 ahead.
  x.pointTo(512, 384);
  auto cloudBody = [&](const TShot& s) {
    return countIn(s, v, 452, 250, 572, 330, [](TRgb p) { return near(p, {255, 255, 255}, 12); });
  };
  TShot cloud = x.waitFor([&](const TShot& s) { return cloudBody(s) > 2000; }, 15s, &held);
  ASSERT_TRUE(held) << "the cloud did not come to the pointer" << SHOW(cloud, tag + "-3-cloud");

  // 4. The button held for two seconds: flowers under the cloud, rain, and
  // the planting sound over the music.
  const double before = seconds(heard(x.game()));
  x.button(true);
  std::this_thread::sleep_for(2000ms);
  TShot planting = x.shot();
  x.button(false);
  int rain = countIn(planting, v, 440, 300, 584, 480, [](TRgb p) { return near(p, RAIN, 20); });
  EXPECT_GT(rain, 20) << "no rain while planting" << SHOW(planting, tag + "-4-planting");
  std::this_thread::sleep_for(600ms);  // the rain stops 30 frames after the last planting
  TShot flowers = x.shot();
  auto flowerPixels = [&](const TShot& s, int x0, int x1) {
    return countIn(s, v, x0, 390, x1, 470, [](TRgb p) {
      return !near(p, GROUND, 24) && !near(p, SKY, 24) && !near(p, {235, 232, 64}, 30);
    });
  };
  EXPECT_GT(flowerPixels(flowers, 440, 584), 150)
      << "no flowers under the cloud" << SHOW(flowers, tag + "-4-flowers");
  const std::vector<int> others = withoutMusic(heard(x.game()));
  const double quiet = loudness(others, before - 1.5, before - 0.1);
  const double planted = loudness(others, before + 0.1, before + 1.5);
  EXPECT_LT(quiet, 4.0) << "sound other than the music before planting";
  EXPECT_GT(planted, 40.0) << "the planting sound is not heard over the music (before " << quiet
                           << ", after " << planted << ")";

  // 5. The pointer in the left zone pans the view left: the planted flowers
  // slide to the right of the screen. Then the Right arrow brings them back.
  auto flowerCentre = [&](const TShot& s) {
    double sum = 0;
    int n = 0;
    for (int px = 0; px < 1024; px += 2) {
      int c = flowerPixels(s, px, px + 2);
      sum += c * px;
      n += c;
    }
    return n ? sum / n : -1.0;
  };
  // Held until the view has moved, however fast the machine draws.
  const double centreBefore = flowerCentre(flowers);
  x.pointTo(100, 500);
  TShot panned = x.waitFor(
      [&](const TShot& s) { return flowerCentre(s) > centreBefore + 40; }, 5s, &held);
  x.pointTo(512, 500);
  EXPECT_TRUE(held) << "the left zone did not pan the view (flowers' centre from "
                    << centreBefore << " to " << flowerCentre(panned) << ")"
                    << SHOW(panned, tag + "-5-panned");
  std::this_thread::sleep_for(1000ms);  // the glide dies down
  const double centreLeftZone = flowerCentre(x.shot());
  x.key("Right", true);
  TShot back = x.waitFor(
      [&](const TShot& s) { return flowerCentre(s) < centreLeftZone - 40; }, 5s, &held);
  x.key("Right", false);
  EXPECT_TRUE(held) << "the Right arrow did not pan the view (flowers' centre from "
                    << centreLeftZone << " to " << flowerCentre(back) << ")"
                    << SHOW(back, tag + "-5-back");
  save(meadow, tag + "-meadow");
  save(flowers, tag + "-flowers");

  // 6. Escape: the game ends at once with status 0. Under Wine the program's
  // end takes longer (its OpenGL teardown alone about 2 s):
  // PETALHUM_E2E_EXIT_SECONDS gives the time allowed there.
  const char* exitSetting = std::getenv("PETALHUM_E2E_EXIT_SECONDS");
  x.tap("Escape");
  EXPECT_EQ(x.game().waitExit(exitSetting ? std::atof(exitSetting) : 1.5), 0)
      << "Escape did not end the game with status 0";
}

TEST(PlayThrough, FullScreen1024x768LeavingTheTitleWithSpace) {
  playThrough(1024, 768, false, "1024x768");
}

TEST(PlayThrough, Letterboxed1920x1080LeavingTheTitleWithTheButton) {
  playThrough(1920, 1080, true, "1920x1080");
}

// Mesa's own setting, which the program does not read: its OpenGL is 1.4,
// too old for the OpenGL backend, so SDL's renderer draws: its software
// backend here, Direct3D in the Windows build under Wine (tools/test-windows.sh).
const TEnvironment OPENGL_REFUSED = {{"MESA_GL_VERSION_OVERRIDE", "1.4"}};

// The title as the OpenGL backend shows it.
TShot openGlTitle() {
  TSession x(1024, 768);
  if (!x.ready()) return {};
  x.startGame("opengl-title", {.audioDriver = "dummy"});
  bool held = false;
  TShot title = awaitTitle(x, &held);
  x.tap("Escape");
  x.tap("space");
  x.game().waitExit(5);
  return held ? title : TShot{};
}

TEST(PlayThrough, WithoutOpenGl21TheGamePlaysOnSdlsRenderer) {
  const TShot expected = openGlTitle();
  ASSERT_EQ(expected.width, 1024) << "no title with OpenGL";
  TShot title;
  playThrough(1024, 768, false, "no-opengl", OPENGL_REFUSED, &title);
  ASSERT_EQ(title.width, 1024);
  // The title is whole texels at 4 x, opaque over white: nothing for the two
  // backends' sampling or blending rounding to part on but a level or so.
  int differing = 0;
  for (int y = 0; y < 768; ++y) {
    for (int px = 0; px < 1024; ++px) differing += !near(title.at(px, y), expected.at(px, y), 2);
  }
  EXPECT_EQ(differing, 0) << "title pixels unlike OpenGL's" << SHOW(title, "no-opengl-title")
                          << SHOW(expected, "opengl-title");
}

TEST(PlayThrough, LetterboxBarsAreBlackBesideTheTitle) {
  TSession x(1920, 1080);
  ASSERT_TRUE(x.ready());
  x.startGame("letterbox", {.audioDriver = "dummy"});
  bool held = false;
  TShot title = awaitTitle(x, &held);
  ASSERT_TRUE(held) << SHOW(title, "letterbox-title");
  for (int y : {0, 540, 1079}) {
    for (int px : {0, 239, 1680, 1919}) {
      EXPECT_TRUE(near(title.at(px, y), {0, 0, 0}, 2))
          << "bar pixel (" << px << ", " << y << ")" << SHOW(title, "letterbox-title");
    }
  }
  EXPECT_TRUE(near(title.at(241, 10), TITLE_SKY_TOP)) << SHOW(title, "letterbox-title");
  x.tap("Escape");
  x.tap("space");
  EXPECT_EQ(x.game().waitExit(5), 0);
}

TEST(PlayThrough, WithoutASoundCardTheGamePlaysSilent) {
  TSession x(1024, 768);
  ASSERT_TRUE(x.ready());
  x.startGame("silent", {.audioDriver = "no-such-driver"});
  bool held = false;
  TShot title = awaitTitle(x, &held);
  ASSERT_TRUE(held) << SHOW(title, "silent-title");
  x.tap("Return");
  TShot meadow = x.waitFor([&](const TShot& s) { return isMeadow(s, x.view()); }, 5s, &held);
  EXPECT_TRUE(held) << SHOW(meadow, "silent-meadow");
  x.tap("Escape");
  EXPECT_EQ(x.game().waitExit(2), 0);
}

// Calls after start-up that would reach a file or the network: every open
// other than a shared library loaded read-only, and every new socket.
std::vector<std::string> outsideCalls(const std::string& traceFile, double after) {
  std::ifstream in(traceFile);
  std::vector<std::string> found;
  std::string line;
  while (std::getline(in, line)) {
    double when = 0;
    int pid = 0;
    if (std::sscanf(line.c_str(), "%d %lf", &pid, &when) != 2 || when < after) continue;
    const bool opens = line.find(" open(") != std::string::npos ||
                       line.find(" openat(") != std::string::npos ||
                       line.find(" creat(") != std::string::npos;
    const bool library = line.find(".so") != std::string::npos &&
                         line.find("O_RDONLY") != std::string::npos;
    const bool network = line.find(" socket(") != std::string::npos ||
                         line.find(" connect(") != std::string::npos ||
                         line.find(" bind(") != std::string::npos ||
                         line.find(" accept") != std::string::npos;
    const bool changes = line.find(" unlink") != std::string::npos ||
                         line.find(" rename") != std::string::npos ||
                         line.find(" mkdir") != std::string::npos;
    if ((opens && !library) || network || changes) found.push_back(line);
  }
  return found;
}

TEST(PlayThrough, PlayReachesNoFileAndNoNetwork) {
  TSession x(1024, 768);
  ASSERT_TRUE(x.ready());
  const std::string trace = artefactDir() + "/trace.txt";
  // Mesa keeps a disk cache of compiled shaders of its own; that is the
  // driver's business, not the game's, so it stays out of the trace.
  x.startGame("trace", {.audioDriver = "dummy",
                        .strace = trace,
                        .environment = {{"MESA_SHADER_CACHE_DISABLE", "true"}}});
  bool held = false;
  TShot title = awaitTitle(x, &held);
  ASSERT_TRUE(held) << "no title under strace; the game said: " << x.game().errors()
                    << SHOW(title, "trace-title");
  const double started = std::chrono::duration<double>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  x.tap("space");
  TShot meadow = x.waitFor([&](const TShot& s) { return isMeadow(s, x.view()); }, 10s, &held);
  ASSERT_TRUE(held) << SHOW(meadow, "trace-meadow");
  x.pointTo(300, 450);
  x.button(true);
  std::this_thread::sleep_for(1500ms);
  x.button(false);
  x.key("Left", true);
  std::this_thread::sleep_for(500ms);
  x.key("Left", false);
  x.tap("Escape");
  EXPECT_EQ(x.game().waitExit(10), 0);
  const std::vector<std::string> calls = outsideCalls(trace, started);
  std::string listed;
  for (const auto& call : calls) listed += "\n  " + call;
  EXPECT_TRUE(calls.empty()) << "file or network calls during play (trace " << trace << "):"
                             << listed;
}

// The X server stops (it crashed, the session ended) while the game plays, or
// while its window opens: the program says so in one line of its own and ends
// with status 1 at once, whatever Xlib or the OpenGL driver was doing.
TEST(PlayThrough, LosingTheDisplayEndsTheGameWithOneLine) {
  for (bool playing : {true, false}) {
    const std::string when = playing ? "during play" : "while the display opens";
    TXServer server;
    ASSERT_TRUE(server.ready()) << "no Xvfb";
    std::system(("mkdir -p " + artefactDir()).c_str());
    TGameRun game(server, PETALHUM_TRACED_EXE, artefactDir(), playing ? "lost-play" : "lost-start");
    if (playing) {
      ASSERT_TRUE(game.waitForPresents(10, 30)) << "no title; the game said: " << game.errors();
      server.tap("space");
      ASSERT_TRUE(game.waitForPresents(game.presents().size() + 30, 10)) << game.errors();
    } else {
      // Connected to the server, with the window and OpenGL still to come.
      auto connected = [&] {
        for (const TTraceLine& line : game.trace()) {
          if (line.what == "video") return true;
        }
        return false;
      };
      const auto end = TClock::now() + 30s;
      while (!connected() && TClock::now() < end) std::this_thread::sleep_for(1ms);
      ASSERT_TRUE(connected()) << "the game never connected; it said: " << game.errors();
    }
    server.stop();
    EXPECT_EQ(game.waitExit(3), 1) << when << "; the game said: " << game.errors();
    EXPECT_EQ(game.errors(), "petalhum: lost the display\n") << when;
  }
}

TEST(PlayThrough, WithoutADisplayTheProgramSaysSoInOneLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(PETALHUM_EXE, "petalhum", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string err;
  char buffer[256];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) err.append(buffer, got);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  size_t lines = 0;
  for (char ch : err) lines += ch == '\n';
  EXPECT_EQ(lines, 1u) << "stderr: " << err;
  EXPECT_NE(err.find("petalhum"), std::string::npos) << "stderr: " << err;
}

}  // namespace
