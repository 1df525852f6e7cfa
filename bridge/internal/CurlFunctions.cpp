/*
 * Loads libcurl and runs its global initialisation exactly once per process. A failed load is
 * cached as null and is never retried.
 */
#include "bridge/internal/CurlFunctions.h"

namespace gale::detail {

const char* const CurlFunctions::kFileName = GALE_CURL_SONAME;

const CurlFunctions* curlFunctions() {
    // The static local's initialiser runs once even when several threads arrive together.
    static const CurlFunctions* const curl = [] {
        const CurlFunctions* loaded = sharedLibrary<CurlFunctions>();
        if (loaded != nullptr) {
            loaded->globalInit(CURL_GLOBAL_DEFAULT);
        }
        return loaded;
    }();
    return curl;
}

} // namespace gale::detail
