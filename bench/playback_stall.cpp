// A read that stalls: two media devices sound together through the SDL output (disk driver, its writes
// paced at real time by a capture that a reader empties at the real-time rate), while the file of one of
// them stalls for 500 ms part-way (an injected slow reader). Meanwhile the stalled device is paused,
// resumed, sought in, stopped, played and closed, and the position is read, as a user would.
// Figures: the glitch in the other player's sound (ms: the gaps between its stretches, and what of its 3 s
// was not heard at all), and the longest the event thread was kept from its events (the largest lateness of
// a 1 ms timer, and the longest command), in ms. A stall that ends before the commands, or a steady voice
// that does not reach its end, fails both with the reason.
#include "media/media_device.h"
#include "media/sdl/sdl_audio_output.h"
#include "playback_support.h"
#include "side_by_side.h"
#include "support/event_loop.h"
#include "support/faulty_bytes.h"
#include "support/notice_recorder.h"
#include "support/scoped_environment.h"
#include "support/wav_writer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr int Rate = 44100;
constexpr float Steady = 0.25f;
constexpr float Stalling = 0.125f;

// The event loop's lateness: a timer asked for every millisecond, and the longest it waited beyond that.
class LoopWatch {
public:
    LoopWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            if (m_last >= 0)
                m_worstMs = std::max(m_worstMs, now - m_last - 1.0);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(1);
    }
    double worstMs() const { return m_worstMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = -1;
    double m_worstMs = 0;
};

// Fails both figures with the reason.
int failed(const char* reason) {
    for (const char* figure : {"stall_other_voice_glitch_ms", "stall_event_thread_block_ms_max"})
        std::printf("%s: failed (%s)\n", figure, reason);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnvironment delay("SDL_DISKAUDIODELAY", "0");
    PacedCapture capture(dir.file("capture"), Rate, 2, 1.0);
    const std::int64_t steadyFrames = Rate * 3;
    const std::string steadyFile = dir.file("steady.wav");
    const std::string stallingFile = dir.file("stalling.wav");
    writeSamples(steadyFile, std::vector<float>(2 * steadyFrames, Steady),
                 WavSpec{Rate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT});
    writeSamples(stallingFile, std::vector<float>(2 * Rate * 2, Stalling),
                 WavSpec{Rate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT});
    // 0.3 s into the stalling file's sound (8 bytes a frame, after a header of less than 100 bytes).
    const Fault stall{100 + Rate * 8 * 3 / 10, std::chrono::milliseconds(500), {}};
    double worstCommandMs = 0;
    double worstLoopMs = 0;
    {
        const ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.fifo());
        SdlAudioOutput output;
        MediaDevice steady(DeviceType::WaveAudio, output, "Song list");
        MediaDevice stalling(DeviceType::WaveAudio, output, "Preview");
        NoticeRecorder steadyNotices(steady);
        NoticeRecorder stallingNotices(stalling);
        stalling.setFileOpener(openWithFault(stall));
        steady.FileName = steadyFile;
        stalling.FileName = stallingFile;
        steady.Open();
        stalling.Open();
        const LoopWatch loop;
        const auto timed = [&](const std::function<void()>& command) {
            QElapsedTimer clock;
            clock.start();
            command();
            worstCommandMs = std::max(worstCommandMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        };
        timed([&] { steady.Play(); });
        timed([&] { stalling.Play(); });
        if (!runEventLoopUntil([&] { return *stall.stalling == 1; }, 5000))
            return failed("the read did not stall");
        // While the read hangs.
        const std::function<void()> commands[] = {
            [&] { (void)stalling.Position(); }, [&] { stalling.Pause(); },
            [&] { stalling.Pause(); },          [&] { stalling.SetPosition(1000); },
            [&] { stalling.Play(); },           [&] { stalling.Stop(); },
            [&] { stalling.Play(); },           [&] { (void)stalling.Mode(); },
            [&] { stalling.Close(); },
        };
        for (const auto& command : commands) {
            timed(command);
            runEventLoopFor(30);
        }
        // Commands after the stall would measure nothing of it.
        if (*stall.stalling != 1)
            return failed("the stall ended before the commands did");
        if (!runEventLoopUntil([&] { return !steadyNotices.notices.empty(); }, 10'000) ||
            steadyNotices.notices != Notices{NotifyResult::Successful})
            return failed("the steady voice did not play to its end");
        worstLoopMs = loop.worstMs();
    }
    std::int64_t gapFrames = 0;
    std::int64_t heardFrames = 0;
    std::int64_t lastEnd = -1;
    for (const Segment& segment : capture.segments()) {
        // The steady voice alone, or with the stalled one at any level of its fades.
        if (segment.value < Steady || segment.value > Steady + Stalling)
            continue;
        if (lastEnd >= 0)
            gapFrames += segment.firstFrame - lastEnd;
        lastEnd = segment.endFrame;
        heardFrames += segment.endFrame - segment.firstFrame;
    }
    std::fprintf(stderr, "the steady voice: %lld of %lld frames heard, %lld frames of gaps\n",
                 static_cast<long long>(heardFrames), static_cast<long long>(steadyFrames),
                 static_cast<long long>(gapFrames));
    if (heardFrames == 0)
        return failed("the steady voice was not heard");
    // A voice cut short or broken is heard as a glitch too, not only a gap between two of its stretches.
    const std::int64_t glitchFrames = gapFrames + std::max<std::int64_t>(0, steadyFrames - heardFrames);
    printFigure("stall_other_voice_glitch_ms", 1000.0 * static_cast<double>(glitchFrames) / Rate, "ms");
    printFigure("stall_event_thread_block_ms_max", std::max(worstLoopMs, worstCommandMs), "ms");
    std::fprintf(stderr, "longest command %.2f ms, longest loop lateness %.2f ms\n", worstCommandMs,
                 worstLoopMs);
    return 0;
}
