#pragma once

// Where the media devices' sound goes: the SDL output in the program, a manual output in tests.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
};
