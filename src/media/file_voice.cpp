#include "media/file_voice.h"

#include "media/sound_file.h"

#include <algorithm>

namespace {

constexpr int MaxOutputChannels = 8;
constexpr std::size_t FoldFrames = 1024;

} // namespace

FileVoice::FileVoice(std::unique_ptr<SoundFile> file, EndHandler onEnd)
    : m_file(std::move(file)), m_onEnd(std::move(onEnd)) {
    if (m_file->channels() > MaxOutputChannels)
        m_wide.resize(FoldFrames * static_cast<std::size_t>(m_file->channels()));
}

FileVoice::~FileVoice() = default;

void FileVoice::seek(std::int64_t frame) {
    if (frame == this->frame())
        return;
    const std::int64_t reached = m_file->seek(frame);
    if (reached >= 0)
        m_frame.store(reached, std::memory_order_relaxed);
}

void FileVoice::start(std::uint64_t generation) {
    m_generation = generation;
    m_ended.store(false, std::memory_order_release);
}

int FileVoice::channels() const {
    return m_wide.empty() ? m_file->channels() : 2;
}

int FileVoice::sampleRate() const {
    return m_file->sampleRate();
}

std::size_t FileVoice::read(float* samples, std::size_t frames) noexcept {
    const std::size_t got = m_wide.empty()
                                ? static_cast<std::size_t>(std::max<std::int64_t>(
                                      0, m_file->readFloat(samples, static_cast<std::int64_t>(frames))))
                                : readFolded(samples, frames);
    m_frame.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
    return got;
}

// Even channels go left, odd ones right, each side the mean of its channels.
std::size_t FileVoice::readFolded(float* samples, std::size_t frames) noexcept {
    const int wide = m_file->channels();
    const std::size_t got = static_cast<std::size_t>(std::max<std::int64_t>(
        0, m_file->readFloat(m_wide.data(), static_cast<std::int64_t>(std::min(frames, FoldFrames)))));
    const float leftShare = 1.0f / static_cast<float>((wide + 1) / 2);
    const float rightShare = 1.0f / static_cast<float>(wide / 2);
    for (std::size_t frame = 0; frame < got; ++frame) {
        float left = 0;
        float right = 0;
        const float* in = &m_wide[frame * static_cast<std::size_t>(wide)];
        for (int channel = 0; channel < wide; ++channel)
            (channel % 2 == 0 ? left : right) += in[channel];
        samples[2 * frame] = left * leftShare;
        samples[2 * frame + 1] = right * rightShare;
    }
    return got;
}

void FileVoice::drained() noexcept {
    m_ended.store(true, std::memory_order_release);
    m_onEnd(m_generation);
}
