#include "audio/SoundLibraries.h"

namespace gale {

const char* const OpenALFunctions::kFileName = GALE_OPENAL_SONAME;
const char* const SndFileFunctions::kFileName = GALE_SNDFILE_SONAME;

const OpenALFunctions& openal() { return sharedLibraryOrSilent<OpenALFunctions>(); }

const SndFileFunctions& sndfile() { return sharedLibraryOrSilent<SndFileFunctions>(); }

} // namespace gale
