#include "lengths/count_fixture.h"
#include "media/decode/length_lookahead.h"
#include "media/decode/device_type.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A disk on which reads of some files hang, as on a network mount that has gone away, until the test
// releases them (or, so that a count that waits for them cannot hang the test, for a few seconds). It
// outlives the test in the threads that read it, so its state is shared.
class HangingDisk {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> hanging;
        // A failing read waits until this many reads hang, so that they are under way when the count stops.
        int failAfterHanging = 0;
        int hangingNow = 0;
        bool released = false;
    };

    ~HangingDisk() { release(); }

    void hang(const std::string& fileName) { m_state->hanging.insert(fileName); }
    void failOnlyOnceHanging(int reads) { m_state->failAfterHanging = reads; }
    int hangingNow() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->hangingNow;
    }
    void release() {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

    LengthReader reader() const {
        return [state = m_state](const std::string& fileName, DeviceType type) {
            std::unique_lock lock(state->mutex);
            if (state->hanging.count(fileName)) {
                ++state->hangingNow;
                state->changed.notify_all();
                state->changed.wait_for(lock, 5s, [&] { return state->released; });
                --state->hangingNow;
            } else if (!std::filesystem::exists(fileName)) {
                state->changed.wait_for(lock, 5s,
                                        [&] { return state->hangingNow >= state->failAfterHanging; });
            }
            lock.unlock();
            return readSongLength(fileName, type);
        };
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The third song is missing while the reads of later songs hang: the count stops at the missing song at
// once, without waiting for them, and a later count completes beside the reads that still hang.
TEST(CountOnAHangingDisk, StopsAtTheFailingRowWithoutWaitingForLaterOnes) {
    HangingDisk disk;
    CountFixture f(disk.reader());
    for (int i = 0; i < 200; ++i) {
        const std::string name = "song" + std::to_string(i) + ".wav";
        if (i == 2)
            f.addRow(f.dir.file(name));
        else if (i < 20)
            f.addSong(name, 1000);
        else
            f.addRow(f.dir.file(name));
        if (i > 2)
            disk.hang(f.dir.file(name));
    }
    disk.failOnlyOnceHanging(1);
    f.count();
    EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{f.playerFailure(f.dir.file("song2.wav"))});
    EXPECT_EQ(f.lengths(), (std::vector<std::string>{"0:1", "0:1"}));
    EXPECT_GE(disk.hangingNow(), 1) << "the count returned while later reads still hang";

    CountFixture later(disk.reader());
    later.addSong("a.wav", 2000);
    later.addSong("b.wav", 3000);
    later.count();
    EXPECT_TRUE(later.boxes.calls.empty());
    EXPECT_EQ(later.lengths(), (std::vector<std::string>{"0:2", "0:3"}));
    EXPECT_GE(disk.hangingNow(), 1);
}

// Records every read: which row, on which thread, how many at once.
struct ReadLog {
    std::mutex mutex;
    std::set<int> rows;
    std::set<std::thread::id> threads;
    int underWay = 0;
    int mostAtOnce = 0;
};

// Workers read no further than a bounded number of rows beyond the one the count has reached, also while
// it waits for a slow one, and there are never more of them than the bound, however long the list.
TEST(CountReadAhead, StaysWithinItsRowsAndThreads) {
    auto log = std::make_shared<ReadLog>();
    constexpr int Failing = 100;
    const LengthReader reader = [log](const std::string& fileName, DeviceType) -> std::int32_t {
        const int row = std::stoi(fileName.substr(fileName.rfind('/') + 1));
        {
            const std::lock_guard lock(log->mutex);
            log->rows.insert(row);
            log->threads.insert(std::this_thread::get_id());
            log->mostAtOnce = std::max(log->mostAtOnce, ++log->underWay);
        }
        if (row == 0)
            std::this_thread::sleep_for(100ms); // a drive spinning up, while the others read on
        const std::lock_guard lock(log->mutex);
        --log->underWay;
        if (row == Failing)
            throw MediaFailure("gone");
        return 1000;
    };
    CountFixture f(reader);
    for (int i = 0; i < 3000; ++i)
        f.addRow("/nowhere/" + std::to_string(i) + ".wav");
    f.count();
    EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{f.playerFailure("/nowhere/100.wav")});
    EXPECT_EQ(f.lengths().size(), std::size_t{Failing});
    const std::lock_guard lock(log->mutex);
    ASSERT_FALSE(log->rows.empty());
    EXPECT_LE(*log->rows.rbegin(), Failing + static_cast<int>(LengthLookahead::ReadAheadRows));
    EXPECT_LE(log->threads.size(), LengthLookahead::MaxThreads);
    EXPECT_LE(log->mostAtOnce, static_cast<int>(LengthLookahead::MaxThreads));
    EXPECT_GT(log->mostAtOnce, 1) << "read ahead on several threads";
}

} // namespace
