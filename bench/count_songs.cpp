// Count over generated WAV files, next to soxi (all files in one process, and shared out among as many
// processes as Count reads ahead with threads) and a floor that opens each file, reads its first 64 bytes
// and closes it, on as many threads as Count reads ahead with. Warm cache,
// and cold (each file's pages dropped before every run, and the drop checked: when any page of any file
// was left in the cache, the cold figures fail with the reason, as they would be warm ones). Runs alternate
// (A B C D A B C D ...); figures are medians of the per-round ratios. The files end in a LIST chunk after the
// sound data, as files that carry a title do, so a reader that looks for chunks reads their end too.
#include "media/decode/length_lookahead.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sndfile.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int rounds = 7;
constexpr std::size_t smallList = 2000;
constexpr std::size_t largeList = 20000;

using Files = std::vector<std::string>;

// A song of 100 ms, CD format, with a title and an artist written after the sound data: header, end of
// the sound data and the LIST chunk lie on different pages.
std::string songWithTrailingList(const TempDir& dir) {
    const std::string model = dir.file("model.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(model.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + model);
    const std::vector<short> silence(4410 * 2, 0);
    sf_writef_short(file, silence.data(), 4410);
    // Strings set once sound data is written go to the end of the file.
    sf_set_string(file, SF_STR_TITLE, "A song of a tenth of a second");
    sf_set_string(file, SF_STR_ARTIST, "The benchmark");
    sf_close(file);
    const std::string bytes = readBytes(model);
    if (bytes.rfind("LIST") == std::string::npos || bytes.rfind("LIST") < bytes.find("data"))
        throw std::runtime_error("the model song has no LIST chunk after its sound data");
    return bytes;
}

Files generate(const TempDir& dir, std::size_t count) {
    const std::string bytes = songWithTrailingList(dir);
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

// Drops the files' pages from the page cache; why it could not, or empty.
std::string dropFromCache(const Files& files) {
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + file);
        const int failed = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
        if (failed != 0)
            return "the kernel would not drop the pages of " + file + ": " + std::strerror(failed);
    }
    return {};
}

// The first file with a page in the page cache, as mincore() sees a mapping of each, and how many of its
// pages are there; empty when none has any.
std::string pagesCached(const Files& files) {
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident;
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0)
            throw std::runtime_error("cannot open " + file);
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (mapped == MAP_FAILED)
            throw std::runtime_error("cannot map " + file);
        resident.assign((size + page - 1) / page, 0);
        const bool checked = mincore(mapped, size, resident.data()) == 0;
        munmap(mapped, size);
        if (!checked)
            return "cannot see which pages of " + file + " are in the cache";
        const auto cached =
            std::count_if(resident.begin(), resident.end(), [](unsigned char p) { return p & 1; });
        if (cached > 0)
            return std::to_string(cached) + " of " + std::to_string(resident.size()) + " pages of " + file;
    }
    return {};
}

// Each file opened, its first 64 bytes read, closed; the files shared out among `threads` threads as
// Count's workers share them, next file to the next free thread.
void floorLoop(const Files& files, std::size_t threads) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        char header[64];
        for (std::size_t i = next++; i < files.size(); i = next++) {
            const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || read(fd, header, sizeof header) != sizeof header)
                failed = true;
            if (fd >= 0)
                close(fd);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();
    if (failed)
        throw std::runtime_error("cannot read the files");
}

// Starts soxi on files [begin, end), its output thrown away.
pid_t startSoxi(const Files& files, std::size_t begin, std::size_t end) {
    std::vector<char*> argv{const_cast<char*>("soxi"), const_cast<char*>("-D")};
    for (std::size_t i = begin; i < end; ++i)
        argv.push_back(const_cast<char*>(files[i].c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "soxi", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("soxi cannot start");
    return pid;
}

void awaitSoxi(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("soxi failed");
}

// soxi on all files in one process.
void soxi(const Files& files) {
    awaitSoxi(startSoxi(files, 0, files.size()));
}

// soxi on `processes` processes at once, each given an equal share of the files, as a user's script that
// runs it through xargs -P would: the same parallelism as Count's threads.
void soxiParallel(const Files& files, std::size_t processes) {
    std::vector<pid_t> running;
    for (std::size_t p = 0; p < processes; ++p)
        running.push_back(startSoxi(files, files.size() * p / processes, files.size() * (p + 1) / processes));
    for (const pid_t pid : running)
        awaitSoxi(pid);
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
    std::vector<double> count, soxi, soxiParallel, floor;
    // Cold runs only: why a run did not start with none of the files' pages in the cache, or empty.
    std::string notCold;
};

Times measure(CountingForm& form, const Files& files, bool cold) {
    Times times;
    const std::size_t threads = LengthLookahead::threadsFor(files.size());
    const auto timed = [&](std::vector<double>& into, const std::function<void()>& run) {
        if (cold && times.notCold.empty()) {
            times.notCold = dropFromCache(files);
            if (const std::string cached = pagesCached(files); times.notCold.empty() && !cached.empty())
                times.notCold = cached + " stayed in the page cache after the drop";
        }
        into.push_back(seconds(run));
    };
    for (int round = 0; round < rounds; ++round) {
        timed(times.count, [&] { form.count(); });
        timed(times.soxi, [&] { soxi(files); });
        timed(times.soxiParallel, [&] { soxiParallel(files, threads); });
        timed(times.floor, [&] { floorLoop(files, threads); });
    }
    return times;
}

double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

// The figures, or each failed with the reason when the cold runs were not cold; whether they were measured.
bool report(const std::string& warmth, const Times& times, std::size_t songs) {
    const auto print = [&](const std::string& name, double value, const char* unit) {
        if (times.notCold.empty())
            figure(name.c_str(), value, unit);
        else
            std::printf("%s: failed (%s)\n", name.c_str(), times.notCold.c_str());
    };
    const auto rate = [&](const std::string& what, const std::vector<double>& t) {
        print(what + "_songs_per_second_" + warmth, songs / median(t), "songs/s");
    };
    rate("count", times.count);
    rate("soxi", times.soxi);
    rate("soxi_parallel", times.soxiParallel);
    rate("floor", times.floor);
    print("count_vs_soxi_" + warmth, medianRatio(times.count, times.soxi), "ratio");
    print("count_vs_soxi_parallel_" + warmth, medianRatio(times.count, times.soxiParallel), "ratio");
    print("count_vs_floor_" + warmth, medianRatio(times.count, times.floor), "ratio");
    std::fflush(stdout);
    return times.notCold.empty();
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
    soxiParallel(small, LengthLookahead::threadsFor(small.size()));
    floorLoop(small, LengthLookahead::threadsFor(small.size()));
    figure("count_vs_floor_threads", static_cast<double>(LengthLookahead::threadsFor(small.size())),
           "threads");
    report("warm", measure(form, small, false), smallList);
    const bool coldMeasured = report("cold", measure(form, small, true), smallList);

    CountingForm largeForm(large);
    largeForm.count();
    std::vector<double> smallTimes, largeTimes;
    for (int round = 0; round < rounds; ++round) {
        smallTimes.push_back(seconds([&] { form.count(); }));
        largeTimes.push_back(seconds([&] { largeForm.count(); }));
    }
    figure("count_songs_per_second_20k_warm", largeList / median(largeTimes), "songs/s");
    figure("count_scaling_20k_over_2k", medianRatio(largeTimes, smallTimes), "ratio");
    return coldMeasured ? 0 : 1;
}
