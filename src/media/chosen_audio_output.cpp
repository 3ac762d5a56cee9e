/*
 * Puts off the choice between the pulse and the SDL output until sound is needed. openLane() hands
 * out a wrapper that at first holds just a name and a listener; the first call that needs a real
 * lane, such as rateFor() or play(), opens one through chosen(), and later calls are forwarded to
 * it. Calls about plays already begun, such as stop() or framesHeard(), open nothing while there
 * is no real lane.
 */
#include "media/chosen_audio_output.h"

#include "media/pulse/pulse_audio_output.h"
#include "media/pulse/pulse_server_probe.h"
#include "media/sdl/sdl_audio_output.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// SDL's own drivers without a sound card, which the tests ask for by name.
bool sdlDriverChosen() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}

// A lane of the output that is chosen when it first needs sound; until then it holds no play.
class ChosenLane final : public AudioLane {
public:
    ChosenLane(ChosenAudioOutput& output, std::string name, Listener& listener)
        : m_output(output), m_name(std::move(name)), m_listener(listener) {}

    int rateFor(int fileRate, bool queued) const override { return lane().rateFor(fileRate, queued); }
    void play(AudioSource& source, std::uint64_t id, bool fadeIn) override {
        lane().play(source, id, fadeIn);
    }
    bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override {
        return lane().queue(source, id, gapFrames);
    }
    bool move(std::uint64_t id, std::int64_t gapFrames) override {
        // With no real lane there is no play to move, so the answer is false and no output gets
        // chosen.
        return m_lane != nullptr && m_lane->move(id, gapFrames);
    }
    void stop(std::uint64_t id) override {
        if (m_lane != nullptr)
            m_lane->stop(id);
    }
    void setPaused(std::uint64_t id, bool paused) override { lane().setPaused(id, paused); }
    std::int64_t framesHeard(std::uint64_t id) const override {
        return m_lane != nullptr ? m_lane->framesHeard(id) : 0;
    }
    void holdCuts() override { lane().holdCuts(); }
    void releaseCuts() override {
        if (m_lane != nullptr)
            m_lane->releaseCuts();
    }

protected:
    void beginChange() override { m_change.emplace(lane()); }
    void endChange() override { m_change.reset(); }

private:
    // Const, with m_lane mutable, because rateFor() may be the first call to need the real lane.
    AudioLane& lane() const {
        if (m_lane == nullptr)
            m_lane = m_output.chosen().openLane(m_name, m_listener);
        return *m_lane;
    }

    ChosenAudioOutput& m_output;
    const std::string m_name;
    Listener& m_listener;
    mutable std::unique_ptr<AudioLane> m_lane;
    // Held from beginChange() to endChange(). Declared after m_lane, so it is destroyed before the
    // lane it refers to.
    std::optional<AudioLane::Change> m_change;
};

} // namespace

ChosenAudioOutput::ChosenAudioOutput() = default;
ChosenAudioOutput::~ChosenAudioOutput() = default;

std::unique_ptr<AudioLane> ChosenAudioOutput::openLane(const std::string& name,
                                                       AudioLane::Listener& listener) {
    return std::make_unique<ChosenLane>(*this, name, listener);
}

AudioOutput& ChosenAudioOutput::chosen() {
    if (m_chosen == nullptr) {
        // The environment is looked at first, so a named dummy or disk driver spares the probe of
        // the pulse server. If a constructor throws, m_chosen stays null and the next call chooses
        // again.
        if (!sdlDriverChosen() && pulseServerAnswers())
            m_chosen = std::make_unique<PulseAudioOutput>();
        else
            m_chosen = std::make_unique<SdlAudioOutput>();
    }
    return *m_chosen;
}
