/*
 * Drives a media device against an output whose sound moves on when a test advances it by hand, so
 * positions and endings can be checked to the millisecond without a sound card. A typical test
 * writes a sound file into a temporary directory, opens and plays it, advances the output, and
 * then compares the mode, the position and the delivered notices. Notices wait in a queue until
 * they are delivered, so tests can look at the device between an event and its report. Faults come
 * in through a replaced file opener or through the output itself, and must be set up before the
 * step they are to disturb.
 */
#include "media/decode/sound_file.h"
#include "media/media_device.h"
#include "support/faulty_bytes.h"
#include "support/manual_audio.h"
#include "support/notice_recorder.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/failure.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// One media device on the manual output, with the notices it delivered.
struct DeviceFixture {
    explicit DeviceFixture(DeviceType type = DeviceType::AutoSelect) : device(type, audio, "Song list") {}
    // Writes a tone of the given length, then opens it. A file opener that is to affect this song
    // has to be set before the call, because Open already reads the file.
    void open(const std::string& name, std::int64_t milliseconds, WavSpec wav = {}) {
        device.FileName = dir.file(name);
        writeTone(device.FileName, milliseconds, wav);
        device.Open();
    }
    // Returns the notices that came since the previous call, so a test can check two plays in a
    // row and expect one notice from each.
    Notices deliver() { return recorder.deliver(); }

    // Members are built in this order and destroyed in reverse: the recorder needs the device and
    // the device needs the output, so each must be declared after what it uses.
    TempDir dir;
    ManualAudio audio;
    MediaDevice device;
    NoticeRecorder recorder{device};
};

// Expected lists are compared whole, so a surplus notice fails a test just as a missing one does.
const Notices none;
const Notices successful{NotifyResult::Successful};
const Notices aborted{NotifyResult::Aborted};

TEST(MediaDevice, OpenReadsTheHeaderAndStartsStoppedAtZero) {
    DeviceFixture f;
    EXPECT_EQ(f.device.Mode(), MediaMode::NotReady);
    f.open("a.wav", 1500);
    EXPECT_EQ(f.device.Length(), 1500);
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(f.audio.sounding(), 0);
    EXPECT_EQ(f.deliver(), none);
}

TEST(MediaDevice, ClosedDeviceRefusesCommandsButNotReads) {
    DeviceFixture f;
    // Length stands among the commands because it throws on a closed device too, unlike Position
    // and Mode, which are checked after the loop.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Play", [&] { f.device.Play(); }},     {"Stop", [&] { f.device.Stop(); }},
        {"Pause", [&] { f.device.Pause(); }},   {"Position write", [&] { f.device.SetPosition(0); }},
        {"Length", [&] { f.device.Length(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // Cleared before each command so that a flag found set afterwards proves that the command
        // put it back.
        f.device.Notify = false;
        EXPECT_THROW(command(), DeviceNotOpenFailure);
        // The four real commands set the flag to true again even though they throw; Length is a
        // read and must leave it false. The name is made a string so that its text is compared,
        // not its address.
        EXPECT_EQ(f.device.Notify, std::string(name) != "Length") << "a failed command takes the flag too";
        // Length, the last entry, leaves the flag false, so it is restored for the calls after the
        // loop.
        f.device.Notify = true;
    }
    EXPECT_NO_THROW(f.device.Close());
    EXPECT_EQ(f.device.Position(), 0);
    EXPECT_EQ(f.device.Mode(), MediaMode::NotReady);
    EXPECT_EQ(f.deliver(), none);
}

TEST(MediaDevice, PlaysToTheEndWithOneSuccessfulNoticeThroughTheEventLoop) {
    DeviceFixture f;
    f.open("a.wav", 1000);
    f.device.Play();
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    f.audio.advance(400);
    EXPECT_EQ(f.device.Position(), 400);
    EXPECT_EQ(f.deliver(), none);
    // 400 + 700 = 1100 ms, which is past the end of the 1000 ms song.
    f.audio.advance(700);
    EXPECT_TRUE(f.recorder.notices.empty()); // not in the middle of the caller
    // The mode turns to Stopped as soon as the output reaches the end, before the notice is
    // delivered.
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(f.deliver(), successful);
    // The position rests at the end and does not go back to zero until the next Play.
    EXPECT_EQ(f.device.Position(), 1000);
    EXPECT_EQ(f.audio.sounding(), 0);

    // At the end, Play starts over.
    f.device.Play();
    EXPECT_EQ(f.device.Position(), 0);
    f.audio.advance(1100);
    EXPECT_EQ(f.deliver(), successful);
}

TEST(MediaDevice, EveryWayOfCuttingAPlayShortEndsItsNoticeWithoutSuccess) {
    // One way of ending a play early, the notice the cut play must give, and the mode the device
    // is left in.
    struct Case {
        const char* name;
        std::function<void(MediaDevice&)> cut;
        Notices expected;
        MediaMode mode;
    };
    const Case cases[] = {
        {"Stop", [](MediaDevice& d) { d.Stop(); }, aborted, MediaMode::Stopped},
        {"Close", [](MediaDevice& d) { d.Close(); }, aborted, MediaMode::NotReady},
        {"Position write", [](MediaDevice& d) { d.SetPosition(100); }, aborted, MediaMode::Stopped},
        {"Open", [](MediaDevice& d) { d.Open(); }, aborted, MediaMode::Stopped},
        {"Play", [](MediaDevice& d) { d.Play(); }, {NotifyResult::Superseded}, MediaMode::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceFixture f;
        f.open("a.wav", 1000);
        f.device.Play();
        f.audio.advance(300);
        c.cut(f.device);
        EXPECT_EQ(f.deliver(), c.expected);
        EXPECT_EQ(f.device.Mode(), c.mode);
        // Longer than the whole song, so whatever still sounds after the cut has ended by now.
        f.audio.advance(2000);
        // Only the second Play leaves something playing, and that play earns its own success after
        // the first was superseded. The other cases must add nothing to the notice already
        // delivered.
        EXPECT_EQ(f.deliver(), c.mode == MediaMode::Playing ? successful : none);
    }
}

TEST(MediaDevice, AnEndThatRacesWithStopGivesOneNotice) {
    DeviceFixture f;
    f.open("a.wav", 200);
    f.device.Play();
    f.audio.advance(300); // the end is reported, its notice still queued
    // The queued success has not been delivered yet, so Stop still turns the outcome into Aborted,
    // and the success must not follow it.
    f.device.Stop();
    EXPECT_EQ(f.deliver(), aborted);
}

TEST(MediaDevice, PauseResumesAtTheSamePointAndKeepsThePendingNotice) {
    DeviceFixture f;
    f.open("a.wav", 1000);
    f.device.Pause(); // neither playing nor paused: nothing
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    f.device.Play();
    f.audio.advance(300);
    // Pause takes the flag for itself and sets it back to true. The notice asked for by the
    // running Play is untouched, which the success at the end proves.
    f.device.Notify = false;
    f.device.Pause();
    EXPECT_TRUE(f.device.Notify);
    EXPECT_EQ(f.device.Mode(), MediaMode::Paused);
    f.audio.advance(5000);
    EXPECT_EQ(f.device.Position(), 300);
    EXPECT_EQ(f.deliver(), none);
    f.device.Notify = false;
    f.device.Pause();
    EXPECT_EQ(f.device.Mode(), MediaMode::Playing);
    // Counting goes on from the pause point: 300 + 600 = 900, and the 200 ms after that cross the
    // end at 1000.
    f.audio.advance(600);
    EXPECT_EQ(f.device.Position(), 900);
    f.audio.advance(200);
    EXPECT_EQ(f.deliver(), successful);
}

TEST(MediaDevice, NotifyFalseTakesTheNoticeOfTheNextPlayOnly) {
    DeviceFixture f;
    f.open("a.wav", 100);
    // The flag silences one Play, which sets it to true again; the second Play below therefore
    // reports its end without the flag being touched.
    f.device.Notify = false;
    f.device.Play();
    f.audio.advance(200);
    EXPECT_EQ(f.deliver(), none);
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    f.device.Play();
    f.audio.advance(200);
    EXPECT_EQ(f.deliver(), successful);
}

TEST(MediaDevice, PositionWriteMovesTheNextPlayAndKeepsTargetsInsideTheSong) {
    // A position asked for, and the one the device must settle on.
    struct Case {
        std::int32_t target;
        std::int32_t reached;
    };
    // For a 2000 ms song targets are held to 0 through 1999. The end itself is left out because
    // Play starts over from there, so a target of 2000 would lead back to the beginning. The
    // integer limits check that no arithmetic on the target overflows.
    const Case cases[] = {{700, 700},   {0, 0},       {-1000, 0},   {INT_MIN, 0},
                          {1999, 1999}, {2000, 1999}, {5000, 1999}, {INT_MAX, 1999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        DeviceFixture f;
        f.open("a.wav", 2000);
        f.device.Play();
        f.audio.advance(500);
        f.device.SetPosition(c.target);
        EXPECT_EQ(f.device.Position(), c.reached);
        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(f.deliver(), aborted);
        // The song goes on from there and its end is still a successful one.
        f.device.Play();
        EXPECT_EQ(f.device.Position(), c.reached);
        // Covers what is left plus 100 ms: from 1999 it advances 101 ms for the last millisecond,
        // from 0 it advances 2100 ms.
        f.audio.advance(2100 - c.reached);
        EXPECT_EQ(f.deliver(), successful);
    }
}

TEST(MediaDevice, PlayFailsWithTheOutputsTextWhenThereIsNoSoundOutput) {
    DeviceFixture f;
    f.open("a.wav", 1000);
    // Set after opening, since opening a song succeeds without a working output; it is Play that
    // meets the failure.
    f.audio.failure = "no sound card here";
    try {
        f.device.Play();
        FAIL() << "Play did not fail";
    } catch (const MediaFailure& failure) {
        EXPECT_STREQ(failure.what(), "no sound card here");
    }
    EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(f.device.Length(), 1000);
    // The exception is the whole report: a Play that never started leaves no notice behind, and
    // the song stays open.
    EXPECT_EQ(f.deliver(), none);
}

// The sound before the failure is heard; the notice carries the reason for the user, and the device is
// stopped where the sound stopped, ready to play again.
TEST(MediaDevice, APlayThatCannotGoOnEndsAsAFailureWithTheReason) {
    // A way to break a running play, and the pieces its error text must contain. The read error is
    // searched in pieces because the file's path in the temporary directory stands between them.
    struct Case {
        const char* name;
        std::function<void(DeviceFixture&)> fault;
        std::vector<std::string> errorParts;
    };
    const Case cases[] = {
        {"read failure part-way",
         [](DeviceFixture& f) { f.audio.advance(2000); },
         {"Cannot read ", "a.wav: Input/output error"}},
        {"output lost",
         [](DeviceFixture& f) {
             f.audio.advance(100);
             f.audio.lose("The sound output was lost (gone)");
         },
         {"The sound output was lost (gone)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceFixture f;
        // 44.1 kHz stereo 16-bit: a second of sound is 176400 bytes after the 44-byte header.
        f.device.setFileOpener(openWithFault(Fault{44 + 176400 / 2, {}, "Input/output error"}));
        f.open("a.wav", 1000);
        f.device.Play();
        c.fault(f);
        EXPECT_TRUE(f.recorder.notices.empty()); // not in the middle of the caller
        EXPECT_EQ(f.deliver(), Notices{NotifyResult::Failure});
        for (const std::string& part : c.errorParts)
            EXPECT_NE(f.device.NotifyError().find(part), std::string::npos) << f.device.NotifyError();
        EXPECT_EQ(f.device.Mode(), MediaMode::Stopped);
        EXPECT_EQ(f.audio.sounding(), 0);
        EXPECT_GT(f.device.Position(), 0);
        EXPECT_LE(f.device.Position(), 500);
    }
}

// A read that fails part-way: every frame before the failure point is heard, none is dropped with it.
TEST(MediaDevice, EveryFrameBeforeAReadFailureIsHeard) {
    // A frame here is two 16-bit samples, 4 bytes, so the fault lies at byte 44 + 120004 = 120048
    // of the file.
    constexpr std::size_t GoodFrames = 30001;
    DeviceFixture f;
    f.device.FileName = f.dir.file("a.wav");
    writeSamples(f.device.FileName, std::vector<float>(2 * 44100, 0.5f));
    f.device.setFileOpener(openWithFault(Fault{44 + 4 * GoodFrames, {}, "Input/output error"}));
    f.device.Open();
    f.device.Play();
    f.audio.advance(2000);
    EXPECT_EQ(f.deliver(), Notices{NotifyResult::Failure});
    const std::vector<float> heard = f.audio.heard("Song list");
    // The recording holds one value per frame, so the count is compared with frames, not samples.
    // Silence after the failure is zero and is not counted.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0.5f), static_cast<std::ptrdiff_t>(GoodFrames));
    // Rounded down: 30001 * 1000 / 44100 gives 680 ms.
    EXPECT_EQ(f.device.Position(), static_cast<std::int32_t>(GoodFrames * 1000 / 44100));
}

TEST(MediaDevice, DeviceTypesChooseWhatTheyOpen) {
    struct Case {
        const char* name;
        DeviceType type;
        int format;
        bool opens;
    };
    // The wave audio type goes by the contents: wave data named .mp3 opens, FLAC data named .wav
    // does not. Auto-select goes by the extension and also needs contents that match it, so wave
    // data named .xyz or .flac is refused.
    const Case cases[] = {
        {"song.wav", DeviceType::WaveAudio, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"song.mp3", DeviceType::WaveAudio, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"song.wav", DeviceType::WaveAudio, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"song.wav", DeviceType::AutoSelect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"song.flac", DeviceType::AutoSelect, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"song.ogg", DeviceType::AutoSelect, SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
        {"song.xyz", DeviceType::AutoSelect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
        {"song.flac", DeviceType::AutoSelect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.type == DeviceType::WaveAudio ? " wave audio" : " auto-select"));
        DeviceFixture f(c.type);
        f.device.FileName = f.dir.file(c.name);
        writeTone(f.device.FileName, 300, WavSpec{44100, 2, c.format});
        if (!c.opens) {
            EXPECT_THROW(f.device.Open(), MediaFailure);
            EXPECT_FALSE(f.device.IsOpen());
            continue;
        }
        f.device.Open();
        EXPECT_EQ(f.device.Length(), 300);
        f.device.Play();
        f.audio.advance(400);
        EXPECT_EQ(f.deliver(), successful);
    }
}

// Songs encoded by libsndfile in every format the song list plays, named by their extension in any case:
// the auto-select device opens each, tells its length, and plays every frame of it to a successful end.
TEST(MediaDevice, EverySongFormatPlaysToItsEndThroughTheAutoSelectDevice) {
    const struct {
        const char* name;
        WavSpec wav;
    } songs[] = {
        {"song.FLAC", {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24}},
        {"song.ogg", {44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS}},
        {"song.Oga", {22050, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS}},
        {"song.opus", {48000, 2, SF_FORMAT_OGG | SF_FORMAT_OPUS}},
        {"song.OPUS", {48000, 1, SF_FORMAT_OGG | SF_FORMAT_OPUS}},
        {"song.mp3", {44100, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}},
    };
    for (const auto& song : songs) {
        SCOPED_TRACE(song.name);
        DeviceFixture f;
        f.open(song.name, 1500, song.wav);
        EXPECT_EQ(f.device.Length(), 1500);
        f.device.Play();
        f.audio.advance(700);
        EXPECT_EQ(f.device.Position(), 700);
        EXPECT_EQ(f.deliver(), none);
        f.audio.advanceToAnEnd();
        EXPECT_EQ(f.deliver(), successful);
        EXPECT_EQ(f.device.Position(), 1500);
        // Heard to the end, a millisecond (rounded up to whole frames) at a time.
        const auto heard = static_cast<std::int64_t>(f.audio.heard("Song list").size());
        // 1500 ms at the song's own rate, for example 66150 frames at 44100 Hz.
        const std::int64_t frames = song.wav.sampleRate * 3 / 2;
        EXPECT_GE(heard, frames);
        // The last step may run past the end by up to one millisecond of frames: 45 at 44100 Hz,
        // 23 at 22050 Hz, 48 at 48000 Hz.
        EXPECT_LE(heard, frames + (song.wav.sampleRate + 999) / 1000);
    }
}

TEST(MediaDevice, AFailedOpenLeavesTheDeviceClosedWithTheReason) {
    DeviceFixture f;
    f.open("a.wav", 1000);
    f.device.Play();
    // Changing the name does not disturb the song that is playing; Open acts on it.
    f.device.FileName = f.dir.file("missing.wav");
    try {
        f.device.Open();
        FAIL() << "Open did not fail";
    } catch (const MediaFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("missing.wav"), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(f.device.IsOpen());
    EXPECT_EQ(f.audio.sounding(), 0);
    // Open ends the old play before it tries the new file, so the old song is aborted and not kept
    // when the new one fails.
    EXPECT_EQ(f.deliver(), aborted);
}

TEST(MediaDevice, EveryWaveVariantPlaysToItsEnd) {
    const WavSpec variants[] = {
        {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},   {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_32},   {44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},   {8000, 6, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        {96000, 12, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT}, {22050, 1, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    };
    for (const WavSpec& wav : variants) {
        SCOPED_TRACE(testing::Message() << wav.sampleRate << " Hz, " << wav.channels << " ch, format "
                                        << std::hex << wav.format);
        DeviceFixture f(DeviceType::WaveAudio);
        f.open("v.wav", 500, wav);
        // Allows the length to come out one millisecond short of the 500 written.
        EXPECT_GE(f.device.Length(), 499);
        f.device.Play();
        EXPECT_EQ(f.audio.sounding(), 1);
        f.audio.advance(250);
        EXPECT_EQ(f.device.Position(), 250);
        f.audio.advance(300);
        EXPECT_EQ(f.deliver(), successful);
    }
}

// The list renews its cue after every event; a file is read only when what is to follow changes. Another
// pause places the cued song again without reading it, and a file that cannot be opened is tried once for
// each file and pause asked for, not at every renewal (and the song cued before it no longer follows).
TEST(MediaDevice, RenewingACueReadsAFileOnlyWhenTheSongToFollowChanges) {
    constexpr int Rate = 8000;
    DeviceFixture f;
    std::map<std::string, int> opened;
    // Counts each attempt by file name before opening, so attempts that throw are counted as well.
    f.device.setFileOpener([&](const std::string& name, DeviceType type) {
        ++opened[name];
        return std::make_unique<SoundFile>(name, type);
    });
    const std::string next = f.dir.file("b.wav");
    const std::string missing = f.dir.file("missing.wav");
    // Each song holds one constant value, 0.5 here and 0.25 for the first, so the recording shows
    // which song a frame belongs to, with zeros for the pause. This one is 200 ms or 1600 frames
    // long.
    writeSamples(next, std::vector<float>(Rate / 5, 0.5f), WavSpec{Rate, 1});
    f.device.FileName = f.dir.file("a.wav");
    writeSamples(f.device.FileName, std::vector<float>(Rate, 0.25f), WavSpec{Rate, 1});
    f.device.Open();
    f.device.Play();
    f.device.Cue(next, 100);
    for (int renewal = 0; renewal < 5; ++renewal)
        f.device.Cue(missing, 100);
    EXPECT_EQ(opened[missing], 1);
    // A different pause makes it a new request, so the missing file is tried a second time.
    f.device.Cue(missing, 200);
    EXPECT_EQ(opened[missing], 2);
    // The first of these reads the file again, because the missing one had taken its place. The
    // next two only move the song, and the repeated 300 changes nothing.
    for (const int pause : {100, 500, 300, 300})
        f.device.Cue(next, pause);
    // Ends 100 ms into the 300 ms pause, so the first song is over and the cued one has not begun.
    f.audio.advance(1100);
    EXPECT_EQ(f.deliver(), successful);
    f.device.Close();
    f.device.FileName = next;
    // Still the full pause, although 100 ms of it have passed.
    EXPECT_EQ(f.device.PauseBefore(next, 300), 300);
    // Takes over the sound already cued, so the count for this file stays at 2 and the pause runs
    // on from where it was.
    f.device.Open();
    f.device.Play();
    f.audio.advance(1000);
    EXPECT_EQ(f.deliver(), successful);
    EXPECT_EQ(opened[next], 2) << "once before the missing file was to follow, once after; Open takes it";
    const std::vector<float> heard = f.audio.heard("Song list");
    const auto second = std::find(heard.begin(), heard.end(), 0.5f);
    // The counts below split the recording at this point and mean nothing if the second song was
    // never heard.
    ASSERT_NE(second, heard.end());
    // One second of the first song is 8000 frames; the pause counted next is 300 ms, or 2400
    // frames.
    EXPECT_EQ(std::count(heard.begin(), second, 0.25f), Rate);
    EXPECT_EQ(std::count(heard.begin(), second, 0.0f), Rate * 3 / 10) << "the last pause asked for";
    EXPECT_EQ(std::count(second, heard.end(), 0.5f), Rate / 5);
}

// The output drops its plays when it loses its device and tells the device later, from the event loop: a
// cue asked for in between goes with the play when the loss is told, and its sound is never read again.
TEST(MediaDevice, ACueMadeBetweenALossAndItsReportGoesWithThePlay) {
    DeviceFixture f;
    const std::string next = f.dir.file("b.wav");
    writeTone(next, 500);
    f.open("a.wav", 1000);
    f.device.Play();
    f.audio.advance(100);
    f.audio.lose("The sound output was lost (gone)");
    // The play is already gone from the output, but the device has not been told and still accepts
    // the cue.
    f.device.Cue(next, 0);
    EXPECT_EQ(f.deliver(), Notices{NotifyResult::Failure});
    EXPECT_EQ(f.audio.sounding(), 0) << "the cue went with the play";
    // Twice the length of the cued sound, so anything left of it would have run out before the
    // last check.
    f.audio.advance(1000);
    EXPECT_EQ(f.deliver(), none);
}

} // namespace
