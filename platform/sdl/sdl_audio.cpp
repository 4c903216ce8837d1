// Audio output on SDL2: one device at 44.1 kHz, stereo, 16-bit, whose
// callback runs the mixer.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "audio.h"
#include "mixer.h"

namespace {

constexpr int BUFFER_FRAMES = 1024;  // 23 ms a callback

// Called by SDL on its audio thread for every buffer of output.
void SDLCALL fillBuffer(void* mixer, Uint8* stream, int bytes) {
  static_cast<TMixer*>(mixer)->mix(
      {reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t)});
}

// Sends stderr to nowhere while it lives. Where there is no sound card,
// libasound writes eight lines of its own while SDL looks for one; the one
// warning that follows says all that matters.
class TQuietStderr {
 public:
  TQuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    std::fflush(stderr);
    saved_ = dup(2);
    int nowhere = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, 2);
    if (nowhere >= 0) ::close(nowhere);
#endif
  }
  ~TQuietStderr() {
#if defined(__unix__) || defined(__APPLE__)
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      ::close(saved_);
    }
#endif
  }
  TQuietStderr(const TQuietStderr&) = delete;
  TQuietStderr& operator=(const TQuietStderr&) = delete;

 private:
  int saved_ = -1;
};

void warnSilent(const std::string& why) {
  std::fprintf(stderr, "petalhum: no audio device (%s); playing silent\n", why.c_str());
}

// Opens the device of DRIVER, the one started, for MIXER's callback; 0, with
// the reason added to WHY, when it cannot.
SDL_AudioDeviceID openOn(const char* driver, TMixer* mixer, std::string& why) {
  // The dummy driver opens but throws the sound away: as good as no device,
  // and not worth a thread mixing for nobody.
  if (driver && std::strcmp(driver, "dummy") == 0) {
    why += "dummy driver";
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = TMixer::RATE;
  want.format = AUDIO_S16SYS;
  want.channels = TMixer::CHANNELS;
  want.samples = BUFFER_FRAMES;
  want.callback = fillBuffer;
  want.userdata = mixer;
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts if the hardware wants another.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) why += SDL_GetError();
  return device;
}

}  // namespace

TAudio::TAudio() : mixer_(std::make_unique<TMixer>()) {}

TAudio::~TAudio() { close(); }

void TAudio::open() {
  if (opened_) return;
  opened_ = true;
  std::string why = openDevice();
  if (!why.empty()) {
    warnSilent(why);
    mixer_->disconnect();
  }
}

// Opens and starts the device; the reason when there is none to play on.
std::string TAudio::openDevice() {
  TQuietStderr quiet;
#ifdef _WIN32
  // The wave output first, DirectSound where its device will not open: each
  // driver is tried on its own, since naming both in SDL's hint would only
  // pick the first that starts, whether or not its device then opens.
  const char* const drivers[] = {"winmm", "directsound"};
#else
  const char* const drivers[] = {nullptr};  // SDL's own order, or SDL_AUDIODRIVER
#endif
  // Audio posts device events, as SDL_InitSubSystem would have set up.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return SDL_GetError();
  std::string why;
  for (const char* driver : drivers) {
    std::string error;
    if (SDL_AudioInit(driver) == 0) {
      device_ = openOn(SDL_GetCurrentAudioDriver(), mixer_.get(), error);
      if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
        return {};
      }
      SDL_AudioQuit();
    } else {
      error = SDL_GetError();
    }
    // Each driver's reason, named after it unless SDL's message already is.
    if (!why.empty()) why += "; ";
    if (driver && error.rfind(std::string(driver) + ":", 0) != 0) why += std::string(driver) + ": ";
    why += error;
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  return why;
}

void TAudio::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has stopped
    SDL_AudioQuit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    device_ = 0;
  }
  mixer_->disconnect();
}

bool TAudio::silent() const { return device_ == 0; }

TChannel TAudio::reserveChannel() { return mixer_->reserveChannel(); }

TChannel TAudio::play(TSound* sound) { return mixer_->play(sound); }

void TAudio::playOn(TSound* sound, TChannel channel) { mixer_->playOn(sound, channel); }

void TAudio::setVolume(TChannel channel, float volume) { mixer_->setVolume(channel, volume); }
