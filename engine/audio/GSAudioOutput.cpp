#include "audio/GSAudioOutput.h"
#include "audio/SoundLibraries.h"

#include "core/Log.h"
#include "core/Spawn.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// OpenAL Soft chooses its backend once, at its first call, and never falls back to another one when the
// chosen backend cannot open a device. So whether the default output opens is asked of a child process
// first; when it does not, the null backend is named before this process makes its first call. The
// child is this program again, started with kProbeVariable set: before its main, the probe below opens
// the default device and exits with the answer. A forked copy would answer sooner, but the child of a
// process with other threads may only make async-signal-safe calls: one forked while another thread
// held the loader's or an allocator's lock would hang in its first library call, and this process with
// it, waiting for the answer.
constexpr const char* kProbeVariable = "GALE_AUDIO_PROBE";

// Runs before main in every program that can play sound; in the probing child only, it answers and
// exits (skipping the program's exit handlers, which belong to its parent's run).
[[maybe_unused]] const bool g_probeChild = [] {
    if (std::getenv(kProbeVariable) == nullptr) {
        return false;
    }
    ALCdevice* device = gale::openal().alcOpenDevice(nullptr);
    std::_Exit(device != nullptr ? 0 : 1);
}();

bool defaultDeviceOpensInChild() {
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    std::string probe = std::string(kProbeVariable) + "=1";
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    environment.push_back(probe.data());
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = gale::spawnProgram(pid, argv, &actions, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return true; // cannot ask: try the real thing
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // With SIGCHLD ignored the child is reaped unseen (ECHILD): its answer is lost, so as
            // when it cannot be asked, try the real thing.
            return true;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void chooseBackendOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("ALSOFT_DRIVERS") != nullptr) {
            return; // the user's choice stands
        }
        if (!defaultDeviceOpensInChild()) {
            setenv("ALSOFT_DRIVERS", "null", 1);
            gale::log("Audio: no output device; sound plays silent on OpenAL Soft's null backend");
        }
    });
}

} // namespace

GSAudioOutput GSAudioOutput::systemDefault() {
    GSAudioOutput output;
    output.openDevice = [] {
        chooseBackendOnce();
        ALCdevice* device = gale::openal().alcOpenDevice(nullptr);
        if (!device) {
            gale::log("Audio: cannot open the output device");
        }
        return device;
    };
    output.createContext = [](ALCdevice* device, int mixerRate) {
        const ALCint attributes[] = {ALC_FREQUENCY, mixerRate, 0};
        return gale::openal().alcCreateContext(device, attributes);
    };
    return output;
}
