// Audio output on SDL2. (For now silent: the mixer arrives in a later change.)
#include "audio.h"

#include "mixer.h"

class TMixer {};

TAudio::TAudio() = default;
TAudio::~TAudio() = default;
void TAudio::open() {}
void TAudio::close() {}
bool TAudio::silent() const { return true; }
TChannel TAudio::reserveChannel() { return 0; }
TChannel TAudio::play(TSound*) { return 0; }
void TAudio::playOn(TSound*, TChannel) {}
void TAudio::setVolume(TChannel, float) {}
