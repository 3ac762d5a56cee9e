#pragma once

#include "playback/audio_output.h"

// The sound card, through SDL's audio subsystem.
class SdlAudioOutput : public AudioOutput {};
