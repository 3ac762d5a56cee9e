// From a file's bytes to what the players do with it: Open and Length on both device types, the first
// blocks of decoding and a seek, then a play whose sound goes through the feeder's ring to an output that
// pulls it, with Stop, Pause, a Position write, Play and Close at points the input chooses. No input may
// crash or hang.
//
// The first byte chooses the file's extension (and with it the decoder the song list player takes) and
// how the rest is used: as the whole file, or as bytes XORed over a valid generated file of one of the
// formats, so that the search starts deep inside every decoder instead of at its first magic number.
#include "media/decode/sound_file.h"
#include "media/media_device.h"
#include "media/timeline/audio_output.h"
#include "media/timeline/audio_source.h"
#include "media/timeline/lane_timeline.h"
#include "toolkit/failure.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sndfile.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An output that the fuzzer pulls sound from, as a device would, at a rate of its own so that every file
// goes through the rate converter too.
class PulledOutput : public AudioOutput {
public:
    static constexpr int Rate = 44100;

    std::unique_ptr<AudioLane> openLane(const std::string&, AudioLane::Listener& listener) override {
        return std::make_unique<Lane>(*this, listener);
    }
    // Renders up to `frames` frames of every lane and hears them at once.
    void pull(std::size_t frames) {
        m_buffer.resize(frames * AudioSource::OutputChannels);
        for (Lane* lane : m_lanes)
            lane->pull(m_buffer.data(), frames);
    }

private:
    class Lane : public AudioLane {
    public:
        Lane(PulledOutput& output, Listener& listener) : m_output(output), m_listener(listener) {
            m_output.m_lanes.push_back(this);
        }
        ~Lane() override { std::erase(m_output.m_lanes, this); }
        int rateFor(int, bool) const override { return Rate; }
        void play(AudioSource& source, std::uint64_t id, bool fadeIn) override {
            m_timeline.play(source, id, fadeIn);
        }
        bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override {
            return m_timeline.queue(source, id, gapFrames);
        }
        bool move(std::uint64_t id, std::int64_t gapFrames) override {
            return m_timeline.move(id, gapFrames);
        }
        void stop(std::uint64_t id) override { m_timeline.stop(id); }
        void setPaused(std::uint64_t id, bool paused) override { m_timeline.setPaused(id, paused); }
        std::int64_t framesHeard(std::uint64_t id) const override { return m_timeline.framesHeard(id); }
        void pull(float* buffer, std::size_t frames) {
            m_timeline.render(buffer, frames);
            m_timeline.advancePlayPoint(m_timeline.written(), m_listener);
        }

    private:
        PulledOutput& m_output;
        Listener& m_listener;
        LaneTimeline m_timeline{4096, 64};
    };

    std::vector<Lane*> m_lanes;
    std::vector<float> m_buffer;
};

struct Template {
    const char* extension;
    int format;
};
const Template templates[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},          {"wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    {"wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},        {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},        {"wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_U8},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};
const char* const extensions[] = {"wav", "flac", "ogg", "mp3"};

// The file every input is written to (a memfd), reached through links whose names carry the extensions.
struct Scratch {
    int fd = -1;
    std::filesystem::path dir;
    std::string generated[std::size(templates)];

    std::string link(const char* extension) const {
        return (dir / (std::string("song.") + extension)).string();
    }
    void write(const std::string& bytes) const {
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }
};
Scratch scratch;

std::string readAll(const std::string& fileName) {
    std::string bytes;
    if (FILE* in = std::fopen(fileName.c_str(), "rb")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.append(block, n);
        std::fclose(in);
    }
    return bytes;
}

// A short tone in the template's format; empty when this libsndfile cannot write the format.
std::string generate(const Template& t) {
    const std::string fileName = (scratch.dir / (std::string("template.") + t.extension)).string();
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 2;
    info.format = t.format;
    SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(2 * 1200);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 37) / 40.0f - 0.45f;
    sf_writef_float(file, samples.data(), 1200);
    sf_close(file);
    std::string bytes = readAll(fileName);
    std::filesystem::remove(fileName);
    return bytes;
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch.dir, ignored);
}

void openOnDevice(DeviceType type, const std::string& fileName, AudioOutput& output) {
    MediaDevice player(type, output, "Song list");
    player.FileName = fileName;
    try {
        player.Open();
        (void)player.Length();
        player.Close();
    } catch (const MediaFailure&) {
    }
}

// Plays the file through the feeder and its ring; each byte of `script` is one step.
void playThrough(const std::string& fileName, const std::string& script) {
    PulledOutput output;
    MediaDevice player(DeviceType::AutoSelect, output, "Song list");
    player.FileName = fileName;
    try {
        player.Open();
        player.Play();
        for (const unsigned char step : script) {
            switch (step % 7) {
            case 0:
                player.Stop();
                break;
            case 1:
                player.Pause();
                break;
            case 2:
                player.SetPosition(static_cast<std::int32_t>(step) * 37 - 200);
                break;
            case 3:
                player.Play();
                break;
            case 4:
                player.Close();
                player.Open();
                player.Play();
                break;
            default:
                output.pull(static_cast<std::size_t>(step) * 16 + 1);
                break;
            }
            QCoreApplication::processEvents();
        }
        // Time for the feeder to decode what is left, then the end.
        for (int round = 0; round < 20 && player.Mode() == MediaMode::Playing; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            output.pull(4096);
            QCoreApplication::processEvents();
        }
        player.Close();
    } catch (const MediaFailure&) {
    }
    QCoreApplication::processEvents();
}

void decodeSome(const std::string& fileName) {
    try {
        SoundFile file(fileName, DeviceType::AutoSelect);
        (void)file.lengthMs();
        constexpr std::int64_t block = 512;
        std::vector<float> samples(static_cast<std::size_t>(block * file.channels()));
        for (int i = 0; i < 4 && file.read(samples.data(), block) > 0; ++i) {
        }
        file.seek(file.frames() / 2);
        file.read(samples.data(), block);
    } catch (const MediaFailure&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The media devices deliver their notices through an event loop.
    new QCoreApplication(*argc, *argv);
    char pattern[] = "/tmp/tunedeck-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    scratch.dir = pattern;
    std::atexit(removeScratch);
    scratch.fd = memfd_create("song", MFD_CLOEXEC);
    if (scratch.fd < 0)
        std::abort();
    const std::string target = "/proc/self/fd/" + std::to_string(scratch.fd);
    for (const char* extension : extensions)
        std::filesystem::create_symlink(target, scratch.link(extension));
    for (std::size_t i = 0; i < std::size(templates); ++i)
        scratch.generated[i] = generate(templates[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes = rest;
    const char* extension = extensions[choice % std::size(extensions)];
    if (choice & 0x80) {
        const std::size_t t = (choice >> 2) % std::size(templates);
        bytes = scratch.generated[t];
        extension = templates[t].extension;
        for (std::size_t i = 0; i < rest.size() && i < bytes.size(); ++i)
            bytes[i] ^= rest[i];
        if (choice & 0x40)
            bytes.resize(std::min(bytes.size(), 16 * rest.size()));
    }
    scratch.write(bytes);
    const std::string fileName = scratch.link(extension);
    PulledOutput output;
    openOnDevice(DeviceType::AutoSelect, fileName, output);
    openOnDevice(DeviceType::WaveAudio, fileName, output);
    decodeSome(fileName);
    // The last bytes of the input choose the steps of the play.
    playThrough(fileName, rest.substr(rest.size() - std::min<std::size_t>(rest.size(), 8)));
    return 0;
}
