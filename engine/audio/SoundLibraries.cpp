#include "audio/SoundLibraries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gale {

const char* const OpenALFunctions::kFileName = GALE_OPENAL_SONAME;
const char* const SndFileFunctions::kFileName = GALE_SNDFILE_SONAME;

const OpenALFunctions& openal() { return sharedLibraryOrSilent<OpenALFunctions>(); }

const SndFileFunctions& sndfile() { return sharedLibraryOrSilent<SndFileFunctions>(); }

SNDFILE* openSoundFile(const char* path, SF_INFO* info, const char** why) {
    if (sharedLibrary<SndFileFunctions>() == nullptr) {
        *why = "libsndfile is missing";
        return nullptr; // the silent table would not take the descriptor
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    // Asked to close the descriptor, libsndfile does so at sf_close and when the open fails.
    SNDFILE* file = sndfile().sf_open_fd(fd, SFM_READ, info, SF_TRUE);
    if (file == nullptr) {
        *why = sndfile().sf_strerror(nullptr);
    }
    return file;
}

} // namespace gale
