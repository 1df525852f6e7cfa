// Start-up: the time from the program's start to the title's first presented frame, headless, paired
// in each iteration with the floor, a bare EGL program that makes a context and presents one cleared
// frame. Each program runs as a child process; it prints the monotonic time of its presented frame,
// which is measured from just before the child is spawned, with the CPU time of all its threads and
// its page faults by then. The iteration time is the title's; the counters give both medians (a shared
// machine's stalls land in single launches) and the ratio of the median times.
#include "BriefRun.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

struct Launch {
    double frame = -1; // seconds from the spawn to the presented frame; negative when the child failed
    double main = 0;   // seconds from the spawn to main, when the child says ("started")
    double cpu = 0;    // CPU seconds of every thread of the child up to the frame
    double faults = 0; // the child's page faults up to the frame
};

Launch launch(const std::vector<std::string>& argv) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t child = 0;
    const long long spawned = monotonicNs();
    const int error = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        return {};
    }
    long long started = 0;
    long long presented = 0;
    long long cpu = 0;
    long faults = 0;
    if (FILE* lines = fdopen(out[0], "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, lines) != nullptr) {
            std::sscanf(line, "started %lld", &started);
            if (std::sscanf(line, "presented %lld %lld %ld", &presented, &cpu, &faults) >= 1) {
                break;
            }
        }
        while (std::fgets(line, sizeof line, lines) != nullptr) {
        }
        std::fclose(lines);
    } else {
        close(out[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (presented == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return {static_cast<double>(presented - spawned) / 1e9,
            started != 0 ? static_cast<double>(started - spawned) / 1e9 : 0, static_cast<double>(cpu) / 1e6,
            static_cast<double>(faults)};
}

// The median of one field over the launches (the mean of the middle two for an even count).
double median(const std::vector<Launch>& launches, double Launch::*field) {
    std::vector<double> values;
    values.reserve(launches.size());
    for (const Launch& each : launches) {
        values.push_back(each.*field);
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartupToTitleFrame(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("title_startup." + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::vector<std::string> floor{BARE_EGL_FRAME};
    const std::vector<std::string> title{TITLE_STARTUP, GALE_RESOURCE_DIR, data.string() + "/"};
    // One launch first: the writable folder gets its files, as on every launch after the first.
    if (launch(title).frame < 0 || launch(floor).frame < 0) {
        state.SkipWithError("a child program failed (no headless EGL?)");
    }
    std::vector<Launch> floors;
    std::vector<Launch> titles;
    for (auto _ : state) {
        const Launch bare = launch(floor);
        const Launch game = launch(title);
        if (bare.frame < 0 || game.frame < 0) {
            state.SkipWithError("a child program failed");
            break;
        }
        floors.push_back(bare);
        titles.push_back(game);
        state.SetIterationTime(game.frame);
    }
    if (!floors.empty()) {
        const double floorFrame = median(floors, &Launch::frame);
        const double titleFrame = median(titles, &Launch::frame);
        state.counters["floor_ms"] = floorFrame * 1e3;
        state.counters["title_ms"] = titleFrame * 1e3;
        state.counters["title_to_main_ms"] = median(titles, &Launch::main) * 1e3; // loading the program
        state.counters["ratio"] = titleFrame / floorFrame;
        // CPU and page faults up to the frame: steadier than the times on a loaded machine.
        state.counters["floor_cpu_ms"] = median(floors, &Launch::cpu) * 1e3;
        state.counters["title_cpu_ms"] = median(titles, &Launch::cpu) * 1e3;
        state.counters["floor_faults"] = median(floors, &Launch::faults);
        state.counters["title_faults"] = median(titles, &Launch::faults);
    }
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
}
BENCHMARK(BM_StartupToTitleFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(gale::bench::repetitions(20));

} // namespace

BENCHMARK_MAIN();
