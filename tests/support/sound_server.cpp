/*
 * Runs a sound server of the test's own, PulseAudio or PipeWire with its companions, with a null
 * sink whose monitor can be recorded. The constructor lays out directories and configuration,
 * start() launches the processes and waits until they answer, and the other calls talk to them
 * through pactl, parec or libpulse. Child processes get their surroundings from environment(),
 * which leads them to the directories in m_dir; Client sets the same up for this process. A
 * recording must be started before the sound it is to hold, and stopRecording() hands over the
 * samples.
 */
#include "support/sound_server.h"

#include "support/sink_recording.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* Sink = "tunedeck";

void writeFile(const std::string& name, const std::string& text) {
    // An ofstream creates the file but not the directories above it.
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    std::ofstream(name) << text;
}

} // namespace

// No process runs until start(); the configuration has to be in place by then, since the servers
// read it as they start.
SoundServer::SoundServer(Kind kind, int rate) : m_kind(kind), m_rate(rate) {
    ::mkdir(m_dir.file("run").c_str(), 0700);
    // There from the start, as on a desktop: pipewire-pulse fails to start when the polling client makes
    // it at the same moment as it does.
    ::mkdir(m_dir.file("run/pulse").c_str(), 0700);
    ::mkdir(m_dir.file("home").c_str(), 0700);
    // Clients never start a server of their own behind the test's back.
    writeFile(m_dir.file("config/pulse/client.conf"), "autospawn = no\n");
    // A fixed graph clock, so that a stream of the sink's rate reaches it sample for sample, and cycles no
    // longer than the silence of a cycle run late is recognised by.
    writeFile(m_dir.file("config/pipewire/pipewire.conf.d/10-tunedeck.conf"),
              "context.properties = {\n    default.clock.rate = " + std::to_string(rate) +
                  "\n    default.clock.allowed-rates = [ " + std::to_string(rate) +
                  " ]\n    default.clock.max-quantum = " + std::to_string(PipeWireMaxQuantumFrames) +
                  "\n}\n");
    // WirePlumber 0.4 quits at start without a session bus unless the parts that need one are off.
    writeFile(
        m_dir.file("config/wireplumber/main.lua.d/51-tunedeck.lua"),
        "default_access.properties[\"enable-flatpak-portal\"] = false\n"
        "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n");
    writeFile(m_dir.file("config/wireplumber/bluetooth.lua.d/51-tunedeck.lua"),
              "bluez_monitor.enabled = false\n");
}

SoundServer::~SoundServer() {
    // The recorders are clients of the server, so they go before it.
    m_recorders.clear();
    kill();
}

// Only PATH is taken from this process, so variables that name the user's own server or session
// bus do not appear in the list. LANG=C keeps pactl's labels in the English that corked() searches
// for.
std::vector<std::string> SoundServer::environment() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
            "HOME=" + m_dir.file("home"),
            "XDG_RUNTIME_DIR=" + m_dir.file("run"),
            "XDG_CONFIG_HOME=" + m_dir.file("config"),
            "PULSE_CLIENTCONFIG=" + m_dir.file("config/pulse/client.conf"),
            "LANG=C"};
}

SoundServer::Client::Client(const SoundServer& server, const char* sdlDriver) {
    for (const std::string& variable : server.environment()) {
        const std::size_t equals = variable.find('=');
        const std::string name = variable.substr(0, equals);
        if (name != "PATH" && name != "LANG")
            m_variables.push_back(
                std::make_unique<ScopedEnvironment>(name.c_str(), variable.substr(equals + 1)));
    }
    m_variables.push_back(std::make_unique<ScopedEnvironment>("SDL_AUDIODRIVER", sdlDriver));
    // These would lead this process to another server or session bus than the one meant here.
    for (const char* name : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "DBUS_SESSION_BUS_ADDRESS"})
        if (std::getenv(name) != nullptr)
            m_variables.push_back(std::make_unique<ScopedEnvironment>(name));
}

// Always returns false, so that a failing step can record its reason and return in one statement.
bool SoundServer::fail(const std::string& reason) {
    m_reason = reason + " (logs in " + m_dir.path() + ")";
    return false;
}

// Repeats the command until it exits with 0. The deadline is checked only between runs, and a run
// may take 2 s itself, so a limit of 5000 can last about 7 s.
bool SoundServer::waitUntil(const std::vector<std::string>& command, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (runProgram(command, environment(), m_dir.file("clients.log"), 2000) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool SoundServer::pactl(const std::vector<std::string>& arguments, int timeoutMs) {
    std::vector<std::string> command{"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, environment(), m_dir.file("clients.log"), timeoutMs) == 0;
}

bool SoundServer::start() {
    // Ends the servers of an earlier start, so a second call is a restart in the same directories
    // and with the same configuration.
    kill();
    return m_kind == Kind::PipeWire ? startPipeWire() : startPulseAudio();
}

// Without norewinds a recording of the monitor loses the start of a stream.
bool SoundServer::startPulseAudio() {
    // With -n the daemon loads no default script, so the null sink and the Unix socket are the
    // modules it is told to load. The negative idle time keeps it alive while no client is
    // connected.
    m_servers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--disallow-exit=yes", "--log-target=stderr", "-L",
                                 std::string("module-null-sink sink_name=") + Sink +
                                     " rate=" + std::to_string(m_rate) + " format=s16le channels=2" +
                                     (m_kind == Kind::PulseAudio ? " norewinds=1" : ""),
                                 "-L", "module-native-protocol-unix auth-anonymous=1"},
        environment(), m_dir.file("pulseaudio.log")));
    if (!waitUntil({"pactl", "info"}, 5000) || !m_servers.back()->running())
        return fail("PulseAudio does not start");
    return true;
}

bool SoundServer::startPipeWire() {
    const auto spawn = [&](const char* program) {
        m_servers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{program}, environment(),
                                                           m_dir.file(std::string(program) + ".log")));
    };
    spawn("pipewire");
    // WirePlumber and pipewire-pulse are both clients of the PipeWire daemon, so they are started
    // only once it answers.
    if (!waitUntil({"pw-cli", "info", "0"}, 5000))
        return fail("PipeWire does not start");
    spawn("wireplumber");
    spawn("pipewire-pulse");
    if (!waitUntil({"pactl", "info"}, 5000))
        return fail("pipewire-pulse does not start");
    // The sink is loaded through pipewire-pulse, which must therefore have answered first; it is
    // made the default only if loading it worked.
    if (!pactl({"load-module", "module-null-sink", std::string("sink_name=") + Sink,
                "rate=" + std::to_string(m_rate), "format=s16le", "channels=2"}) ||
        !pactl({"set-default-sink", Sink}))
        return fail("PipeWire takes no null sink");
    // WirePlumber makes it the default once it has seen it.
    if (!waitUntil({"sh", "-c", std::string("pactl get-default-sink | grep -qx ") + Sink}, 5000))
        return fail("WirePlumber does not make the null sink the default");
    // The checks above show that requests were answered, not that each process lived on, so all
    // are looked at once more at the end.
    for (const auto& server : m_servers)
        if (!server->running())
            return fail("a PipeWire process ended at start");
    return true;
}

void SoundServer::kill() {
    // All servers are signalled, the last started first, before the list is cleared. SIGKILL also
    // ends a process that is stopped, where SIGTERM would stay pending until it continued. With no
    // servers this does nothing, so start() can call it every time.
    for (auto server = m_servers.rbegin(); server != m_servers.rend(); ++server)
        (*server)->signal(SIGKILL);
    m_servers.clear();
}

void SoundServer::signal(int signal) {
    // Reaches the servers only; the recorders are not signalled.
    for (const auto& server : m_servers)
        server->signal(signal);
}

// An empty result means either that pactl failed or that it had nothing to say; callers that must
// tell the two apart have to ask again, as streams() does.
std::string SoundServer::pactlText(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string output = m_dir.file("pactl.txt");
    if (runProgram(command, environment(), m_dir.file("clients.log"), 3000, output) != 0)
        return {};
    return readBytes(output);
}

bool SoundServer::killSinkInput(const std::string& index) {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "tunedeck-test");
    // The socket is named outright, so the connection does not depend on this process's
    // environment.
    const std::string address = "unix:" + m_dir.file("run/pulse/native");
    // `done` is 0 while the request is under way, 1 once the server confirms it and -1 on failure.
    // If the time runs out it is still 0, which returns false.
    int done = pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ? -1 : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    pa_operation* kill = nullptr;
    // The loop is turned without blocking, so that the deadline is checked even when the server is
    // silent. The connection needs several turns to become ready; the request is then sent, and a
    // non-null `kill` keeps it from being sent twice.
    while (done == 0 && std::chrono::steady_clock::now() < deadline &&
           pa_mainloop_iterate(loop, 0, nullptr) >= 0) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state))
            done = -1;
        else if (state == PA_CONTEXT_READY && kill == nullptr)
            kill = pa_context_kill_sink_input(
                context, static_cast<std::uint32_t>(std::stoul(index)),
                [](pa_context*, int success, void* result) { *static_cast<int*>(result) = success ? 1 : -1; },
                &done);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (kill != nullptr)
        pa_operation_unref(kill);
    // The context works through the main loop's API, so it is released before the loop is freed.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return done == 1;
}

int SoundServer::streams() {
    const std::string text = pactlText({"list", "short", "sink-inputs"});
    // No text is also what a server without streams gives; only when it does not answer `info`
    // either is the result -1.
    if (text.empty() && !pactl({"info"}))
        return -1;
    // The short listing has one line per stream, so the newlines are the count.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string SoundServer::corked(const std::string& name) {
    const std::string text = pactlText({"list", "sink-inputs"});
    for (std::size_t at = 0; (at = text.find("Sink Input #", at)) != std::string::npos; ++at) {
        // One stream's part of the listing, up to the next heading. For the last stream find()
        // returns npos, and substr() cuts the huge length down to the end of the text.
        const std::string input = text.substr(at, text.find("Sink Input #", at + 1) - at);
        const std::size_t state = input.find("Corked: ");
        // Skips the 8 characters of "Corked: " and takes the rest of that line, "yes" or "no". The
        // first stream with the name decides; the result is empty when none has it.
        if (input.find("media.name = \"" + name + "\"") != std::string::npos && state != std::string::npos)
            return input.substr(state + 8, input.find('\n', state) - state - 8);
    }
    return {};
}

// Two recorders: a block that one of them loses on its way from the monitor (PipeWire's pulse server at
// 48 kHz does now and then) is still in the other, and only a block both lack was not played.
bool SoundServer::startRecording() {
    for (int recorder = 0; recorder < 2; ++recorder) {
        // The number in the name is the recorder's index, by which stopRecording() finds the file
        // again.
        const std::string file = m_dir.file("monitor" + std::to_string(recorder) + ".raw");
        m_recorders.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{"parec", "-d", std::string(Sink) + ".monitor", "--raw", "--format=s16le",
                                     "--rate=" + std::to_string(m_rate), "--channels=2", "--latency-msec=50"},
            environment(), m_dir.file("parec.log"), file));
        // Recording has begun once the first block of the monitor's silence has come.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::error_code ignored;
        // While the file does not exist yet, file_size() returns the largest value, not 0, and
        // sets the error; the second test keeps the wait going then.
        while (std::filesystem::file_size(file, ignored) == 0 || ignored) {
            if (std::chrono::steady_clock::now() > deadline || !m_recorders.back()->running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

std::vector<std::vector<std::int16_t>> SoundServer::stopRecording() {
    std::vector<std::vector<std::int16_t>> recordings;
    for (std::size_t recorder = 0; recorder < m_recorders.size(); ++recorder) {
        m_recorders[recorder]->end(SIGINT);
        // Read only after the recorder has been told to end, so that its last blocks are included.
        const std::string bytes = readBytes(m_dir.file("monitor" + std::to_string(recorder) + ".raw"));
        // Cuts an incomplete last frame: 4103 bytes hold 2051 whole samples, of which 2050 make
        // 1025 stereo frames. The copy takes its length from the samples, so the bytes left over
        // are not written past their end.
        std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t) / 2 * 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
        recordings.push_back(std::move(samples));
    }
    // The next recording must start from an empty list, as the file numbers are indexes into it.
    m_recorders.clear();
    return recordings;
}
