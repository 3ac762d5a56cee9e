// The pulse output's cuts, pauses and starts, on private PulseAudio (`pulse_`) and pipewire-pulse
// (`pipewire_`) servers, each with a null sink whose monitor is recorded:
// - `*_seek_silence_ms_max_<format>_<quiet|loaded>`: the longest silence in the recording of a 60 s tone
//   song (WAV, FLAC, Ogg Vorbis, MP3) on the song list's device while it is moved +3 s and -3 s in turn,
//   quiet and with half the cores busy.
// - `*_paused_with_cue_corked_ms`: Pause in a song with the next one cued, to the server showing the stream
//   corked; `*_paused_with_cue_closed_ms`: the Pause to the stream gone, which must be after the longest
//   pause and by the longest pause + 1 s.
// - `*_first_song_frames_lost`: frames of the list's first song (a counter WAV with the next song cued right
//   after Play, or a share slow to start and the cue once the stream is up) that did not reach the sink, the
//   most of any round, with half the cores busy.
// A step whose sound or state did not come fails the benchmark with the reason.
#include "side_by_side.h"
#include "support/event_loop.h"
#include "support/faulty_bytes.h"
#include "support/half_core_load.h"
#include "support/playing_with_next_cued.h"
#include "support/sink_recording.h"
#include "support/song_formats.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include "media/media_device.h"
#include "media/pulse/pulse_audio_output.h"
#include "media/timeline/pause_limit.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int Rate = 44100;
constexpr int Seeks = 8;
constexpr int FirstSongRounds = 6;

void require(bool holds, const std::string& what) {
    if (!holds)
        throw std::runtime_error(what);
}

double msOf(std::int64_t frames) {
    return static_cast<double>(frames) * 1000.0 / Rate;
}

double seekSilenceMs(SoundServer& server, const std::string& song, const std::string& what) {
    require(server.startRecording(), what + ": the recording did not start");
    {
        PulseAudioOutput output;
        MediaDevice device(DeviceType::AutoSelect, output, "Song list");
        device.FileName = song;
        device.Open();
        device.Play();
        require(runEventLoopUntil([&] { return device.Position() > 1000; }, 3000), what + ": not heard");
        for (int seek = 0; seek < Seeks; ++seek) {
            const std::int32_t from = device.Position();
            device.SetPosition(from + (seek % 2 == 0 ? 3000 : -3000));
            device.Play();
            runEventLoopFor(500 + 37 * seek); // lands each seek anywhere in the server's cycle
            require(device.Position() != from,
                    what + ": the seek " + std::to_string(seek) + " was not heard");
        }
        device.Stop();
    }
    const auto recordings = server.stopRecording();
    for (const auto& recording : recordings)
        require(recording.size() > static_cast<std::size_t>(2 * Rate), what + ": nothing recorded");
    return msOf(longestSilence(recordings));
}

void measurePause(SoundServer& server, const std::string& prefix, TempDir& dir) {
    PlayingWithNextCued playing(dir, prefix);
    MediaDevice& device = playing.device;
    require(runEventLoopUntil([&] { return device.Position() > 1000; }, 3000),
            prefix + ": the song not heard");
    require(server.corked("Song list") == "no", prefix + ": the playing stream is not uncorked");
    const auto paused = Steady::now();
    device.Pause();
    require(runEventLoopUntil([&] { return server.corked("Song list") == "yes"; }, 3000),
            prefix + ": the paused stream does not cork");
    printFigure((prefix + "_paused_with_cue_corked_ms").c_str(), msSince(paused), "ms");
    require(runEventLoopUntil([&] { return server.streams() == 0; }, LongestPauseMs + 3000),
            prefix + ": the paused stream does not close");
    const double closedMs = msSince(paused);
    printFigure((prefix + "_paused_with_cue_closed_ms").c_str(), closedMs, "ms");
    require(closedMs >= LongestPauseMs && closedMs <= LongestPauseMs + 1000,
            prefix + ": the paused stream closed " + std::to_string(closedMs) + " ms after the Pause");
}

double firstSongFramesLost(SoundServer& server, const std::string& prefix, TempDir& dir) {
    const std::string first = dir.file(prefix + "-first.wav");
    const std::string next = dir.file(prefix + "-second.wav");
    writeCounterSong(first, 0, Rate);
    writeCounterSong(next, 1, Rate / 2);
    const HalfCoreLoad load;
    std::int64_t most = 0;
    for (int round = 0; round < FirstSongRounds; ++round) {
        require(server.startRecording(), prefix + ": the recording did not start");
        {
            PulseAudioOutput output;
            MediaDevice device(DeviceType::WaveAudio, output, "Song list");
            // Every other round the share is slow to give the song's first bytes, and the cue comes once
            // the stream is up, as a cue renewed later does.
            const bool slowStart = round % 2 == 1;
            if (slowStart)
                device.setFileOpener(openWithFault(Fault{1024, std::chrono::milliseconds(150), ""}));
            device.FileName = first;
            device.Open();
            device.Play();
            if (slowStart)
                runEventLoopUntil([&] { return !server.corked("Song list").empty(); }, 1000);
            device.Cue(next, 200);
            require(runEventLoopUntil([&] { return device.Mode() == MediaMode::Stopped; }, 4000),
                    prefix + ": the first song did not end");
            runEventLoopFor(200);
        }
        const Hearing hearing = hear(server.stopRecording(), true);
        require(!hearing.songs.empty() && hearing.songs[0].found, prefix + ": the first song was not heard");
        const HeardSong& song = hearing.songs[0];
        const std::int64_t lost =
            song.firstSongFrame + song.lostFrames + (Rate - song.firstSongFrame - song.frames);
        std::fprintf(stderr, "%s first song round %d: from %lld, %lld frames, %lld lost\n", prefix.c_str(),
                     round, static_cast<long long>(song.firstSongFrame), static_cast<long long>(song.frames),
                     static_cast<long long>(song.lostFrames));
        most = std::max(most, lost);
    }
    return static_cast<double>(most);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    try {
        TempDir dir;
        for (const auto& [kind, prefix] : {std::pair{SoundServer::Kind::PulseAudio, std::string("pulse")},
                                           std::pair{SoundServer::Kind::PipeWire, std::string("pipewire")}}) {
            SoundServer server(kind, Rate);
            require(server.start(), prefix + " server: " + server.reason());
            const SoundServer::Client client(server, "dummy");
            for (const char* format : {"wav", "flac", "ogg", "mp3"}) {
                const std::string song = writeToneSong(dir.file(prefix + "-seek"), songFormat(format), 60000);
                for (const bool loaded : {false, true}) {
                    const std::unique_ptr<HalfCoreLoad> load =
                        loaded ? std::make_unique<HalfCoreLoad>() : nullptr;
                    const std::string name =
                        prefix + "_seek_silence_ms_max_" + format + (loaded ? "_loaded" : "_quiet");
                    printFigure(name.c_str(), seekSilenceMs(server, song, name), "ms");
                }
            }
            measurePause(server, prefix, dir);
            printFigure((prefix + "_first_song_frames_lost").c_str(),
                        firstSongFramesLost(server, prefix, dir), "frames");
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "playback_pulse_cuts failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
