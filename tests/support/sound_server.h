#pragma once

#include "support/child_process.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A private sound server for one test, in a directory of its own: PulseAudio, or PipeWire with WirePlumber
// and pipewire-pulse, with a null sink "tunedeck" as the default sink, whose monitor can be recorded with
// parec. Every process it starts ends with it (or with the test program).
class SoundServer {
public:
    // PulseAudioRewinding: the null sink rewinds what it has mixed when a stream is corked or written over,
    // as a sound card's does (the plain one's recording keeps the start of every stream).
    enum class Kind { PulseAudio, PulseAudioRewinding, PipeWire };
    // `rate`: the sink's rate; for PipeWire also the graph's clock (48000 is its own default, so a
    // 44.1 kHz stream is resampled).
    explicit SoundServer(Kind kind, int rate = 44100);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and waits until its sink takes streams; false with reason() when it cannot start
    // here. Starting again after kill() uses the same directory, as a restarted server does.
    bool start();
    const std::string& reason() const { return m_reason; }
    int rate() const { return m_rate; }
    // Every server process dies at once, as in a crash.
    void kill();
    // Every server process gets `signal`: SIGSTOP for a server that hangs, SIGCONT to wake it again.
    void signal(int signal);
    // The playback streams the server has now; -1 when it cannot be asked.
    int streams();
    // Whether the playback stream with the media name `name` is corked: "yes" or "no", empty when there is
    // none.
    std::string corked(const std::string& name);

    // Records the sink's monitor (stereo s16 at rate()) with two recorders until stopRecording(), which
    // returns each one's frames as interleaved samples (see hear(), which reads them together).
    bool startRecording();
    std::vector<std::vector<std::int16_t>> stopRecording();

    // Runs pactl on the server: whether it succeeded, and what it printed.
    bool pactl(const std::vector<std::string>& arguments, int timeoutMs = 3000);
    std::string pactlText(const std::vector<std::string>& arguments);
    // Kills the sink input of that index at the server, as a sound settings program may (pactl cannot).
    bool killSinkInput(const std::string& index);

    // The variables a client program reaches the server with.
    std::vector<std::string> environment() const;

    // The environment that this process's SDL reaches the server with, in force while the object lives.
    class Client {
    public:
        Client(const SoundServer& server, const char* sdlDriver);

    private:
        std::vector<std::unique_ptr<ScopedEnvironment>> m_variables;
    };

private:
    bool startPulseAudio();
    bool startPipeWire();
    bool waitUntil(const std::vector<std::string>& command, int timeoutMs);
    bool fail(const std::string& reason);

    Kind m_kind;
    int m_rate;
    TempDir m_dir;
    std::string m_reason;
    std::vector<std::unique_ptr<ChildProcess>> m_servers;
    std::vector<std::unique_ptr<ChildProcess>> m_recorders;
};
