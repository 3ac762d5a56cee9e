// Count over generated WAV files, next to soxi (all files in one process) and a bare loop that opens each
// file, reads its first 64 bytes and closes it. Warm cache, and cold (each file's pages dropped before
// every run). Runs alternate (A B C A B C ...); figures are medians of the per-round ratios.
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int rounds = 7;
constexpr std::size_t smallList = 2000;
constexpr std::size_t largeList = 20000;

using Files = std::vector<std::string>;

// Songs of 100 ms, CD format: header and end of the sound data lie on different pages.
Files generate(const TempDir& dir, std::size_t count) {
    const std::string model = dir.file("model.wav");
    writeTone(model, 100, WavSpec{44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16});
    const std::string bytes = readBytes(model);
    Files files;
    for (std::size_t i = 0; i < count; ++i)
        files.push_back(dir.write("song" + std::to_string(i) + ".wav", bytes));
    sync(); // written pages are clean, so they can be dropped
    return files;
}

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void dropFromCache(const Files& files) {
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + file);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

void bareLoop(const Files& files) {
    char header[64];
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || read(fd, header, sizeof header) != sizeof header)
            throw std::runtime_error("cannot read " + file);
        close(fd);
    }
}

void soxi(const Files& files) {
    std::vector<char*> argv{const_cast<char*>("soxi"), const_cast<char*>("-D")};
    for (const std::string& file : files)
        argv.push_back(const_cast<char*>(file.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "soxi", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("soxi failed");
}

// A form whose song list holds the files.
struct CountingForm : FormFixture {
    explicit CountingForm(const Files& files) {
        for (const std::string& file : files)
            form->ListSong->Append(file);
    }
    void count() {
        form->ButtonCount->click();
        if (!boxes.calls.empty() || form->ListTime->Count() != form->ListSong->Count())
            throw std::runtime_error("the count did not complete");
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void figure(const char* name, double value, const char* unit) {
    std::printf("%s: %.3g %s\n", name, value, unit);
    std::fflush(stdout);
}

struct Times {
    std::vector<double> count, soxi, floor;
};

Times measure(CountingForm& form, const Files& files, bool cold) {
    Times times;
    const auto timed = [&](std::vector<double>& into, const std::function<void()>& run) {
        if (cold)
            dropFromCache(files);
        into.push_back(seconds(run));
    };
    for (int round = 0; round < rounds; ++round) {
        timed(times.count, [&] { form.count(); });
        timed(times.soxi, [&] { soxi(files); });
        timed(times.floor, [&] { bareLoop(files); });
    }
    return times;
}

double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

void report(const char* warmth, const Times& times, std::size_t songs) {
    const auto rate = [&](const char* what, const std::vector<double>& t) {
        figure((std::string(what) + "_songs_per_second_" + warmth).c_str(), songs / median(t), "songs/s");
    };
    rate("count", times.count);
    rate("soxi", times.soxi);
    rate("floor", times.floor);
    figure((std::string("count_vs_soxi_") + warmth).c_str(), medianRatio(times.count, times.soxi), "ratio");
    figure((std::string("count_vs_floor_") + warmth).c_str(), medianRatio(times.count, times.floor), "ratio");
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const TempDir dir;
    const Files large = generate(dir, largeList);
    const Files small(large.begin(), large.begin() + smallList);
    CountingForm form(small);

    // Warm: one run of each first, to fill the cache.
    form.count();
    soxi(small);
    bareLoop(small);
    report("warm", measure(form, small, false), smallList);
    report("cold", measure(form, small, true), smallList);

    CountingForm largeForm(large);
    largeForm.count();
    std::vector<double> smallTimes, largeTimes;
    for (int round = 0; round < rounds; ++round) {
        smallTimes.push_back(seconds([&] { form.count(); }));
        largeTimes.push_back(seconds([&] { largeForm.count(); }));
    }
    figure("count_songs_per_second_20k_warm", largeList / median(largeTimes), "songs/s");
    figure("count_scaling_20k_over_2k", medianRatio(largeTimes, smallTimes), "ratio");
    return 0;
}
