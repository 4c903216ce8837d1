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
  // The wave output first, DirectSound where that fails; a player's choice
  // in SDL_AUDIODRIVER still wins over this hint.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "winmm,directsound");
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  // The dummy driver opens but throws the sound away: as good as no device,
  // and not worth a thread mixing for nobody.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return "dummy driver";
  }
  SDL_AudioSpec want{};
  want.freq = TMixer::RATE;
  want.format = AUDIO_S16SYS;
  want.channels = TMixer::CHANNELS;
  want.samples = BUFFER_FRAMES;
  want.callback = fillBuffer;
  want.userdata = mixer_.get();
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts if the hardware wants another.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
  }
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void TAudio::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the callback has stopped
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }
  mixer_->disconnect();
}

bool TAudio::silent() const { return device_ == 0; }

TChannel TAudio::reserveChannel() { return mixer_->reserveChannel(); }

TChannel TAudio::play(TSound* sound) { return mixer_->play(sound); }

void TAudio::playOn(TSound* sound, TChannel channel) { mixer_->playOn(sound, channel); }

void TAudio::setVolume(TChannel channel, float volume) { mixer_->setVolume(channel, volume); }
