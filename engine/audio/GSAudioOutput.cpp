#include "audio/GSAudioOutput.h"

#include "core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// OpenAL Soft chooses its backend once, at its first call, and never falls back to another one when the
// chosen backend cannot open a device. So whether the default output opens is asked in a child
// process first; when it does not, the null backend is named before this process makes its first call.
bool defaultDeviceOpensInChild() {
    pid_t pid = fork();
    if (pid < 0) {
        return true; // cannot ask: try the real thing
    }
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDERR_FILENO);
            dup2(devNull, STDOUT_FILENO);
        }
        ALCdevice* device = alcOpenDevice(nullptr);
        _exit(device ? 0 : 1);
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
        ALCdevice* device = alcOpenDevice(nullptr);
        if (!device) {
            gale::log("Audio: cannot open the output device");
        }
        return device;
    };
    output.createContext = [](ALCdevice* device, int mixerRate) {
        const ALCint attributes[] = {ALC_FREQUENCY, mixerRate, 0};
        return alcCreateContext(device, attributes);
    };
    return output;
}
