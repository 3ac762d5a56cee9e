#pragma once

#include "playback/audio_output.h"

// The sound output the form fixture gives the media devices.
class TestAudio : public AudioOutput {};
