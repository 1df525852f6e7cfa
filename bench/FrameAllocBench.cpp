// Heap allocations of the real program's steady frames: the release program runs headless for 3,600
// autoplayed frames under the frame-allocation probe (FrameAllocProbe.cpp), and the benchmark reads the
// probe's frame lines. A frame is steady when it lies in a run between the run's first second and its
// game over. Counters: the steady frames, our code's allocations in them (the program's own code, with
// what it asks of the C and C++ runtimes) and the steady frames that had any, and the median and most
// allocations per steady frame made by Mesa (the GL driver and its LLVM). The iteration time is the
// whole run's wall time and means little; the counters are the figures.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool isMesa(const std::string& library) {
    for (const char* part : {"gallium", "dri", "mesa", "glapi", "LLVM", "GLdispatch", "GLESv2", "EGL"}) {
        if (library.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isOurs(const std::string& library) {
    const std::string program = std::filesystem::path(PROGRAM).filename().string();
    return library == program || library == "program";
}

void BM_SteadyFrameAllocations(benchmark::State& state) {
    const long frames = state.range(0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("frame_alloc_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "data");
    const std::string report = (folder / "frames.txt").string();
    for (auto _ : state) {
        const std::string preload = std::string("LD_PRELOAD=") + PROBE;
        const std::string out = "GALE_ALLOC_PROBE_OUT=" + report;
        std::vector<std::string> environment = {preload, out};
        for (char** entry = environ; *entry; ++entry) {
            environment.emplace_back(*entry);
        }
        std::vector<std::string> argv = {PROGRAM,     "--headless", "--autoplay",
                                         "--frames",  std::to_string(frames),
                                         "--data-dir", (folder / "data").string(),
                                         "--out",     (folder / "shots").string()};
        std::vector<char*> args;
        for (std::string& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        std::vector<char*> env;
        for (std::string& entry : environment) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 0, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
        pid_t child = 0;
        const int error = posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (error != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not run to its end");
            break;
        }
    }

    std::ifstream input(report);
    std::string line;
    long steadyFrames = 0;
    long ours = 0;
    long oursFrames = 0;
    std::vector<long> mesa;
    while (std::getline(input, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "steady") {
            // "steady frames N of M"; the per-library totals start with "steady" too
            if (words >> word && word == "frames") {
                words >> steadyFrames;
            }
            continue;
        }
        if (word != "frame") {
            continue;
        }
        long number = 0;
        std::string kind;
        words >> number >> kind;
        if (kind != "steady") {
            continue;
        }
        long frameOurs = 0;
        long frameMesa = 0;
        while (words >> word) {
            const std::size_t equals = word.rfind('=');
            if (equals == std::string::npos) {
                continue;
            }
            const std::string library = word.substr(0, equals);
            const long n = std::atol(word.c_str() + equals + 1);
            if (isOurs(library)) {
                frameOurs += n;
            } else if (isMesa(library)) {
                frameMesa += n;
            }
        }
        ours += frameOurs;
        oursFrames += frameOurs > 0;
        mesa.push_back(frameMesa);
    }
    std::filesystem::remove_all(folder);
    mesa.resize(static_cast<std::size_t>(std::max<long>(steadyFrames, static_cast<long>(mesa.size()))), 0);
    std::sort(mesa.begin(), mesa.end());
    state.counters["steady_frames"] = static_cast<double>(steadyFrames);
    state.counters["ours_allocs"] = static_cast<double>(ours);
    state.counters["ours_frames_with_allocs"] = static_cast<double>(oursFrames);
    state.counters["mesa_median_per_frame"] = mesa.empty() ? 0.0 : static_cast<double>(mesa[mesa.size() / 2]);
    state.counters["mesa_most_in_frame"] = mesa.empty() ? 0.0 : static_cast<double>(mesa.back());
}

} // namespace

BENCHMARK(BM_SteadyFrameAllocations)->Arg(3600)->ArgName("frames")->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
