// The transfer rules every request to an outside server keeps: http and https only (redirects too, at
// most 5), certificates and host names verified, no signals from the resolver.
#pragma once

#include "bridge/internal/CurlFunctions.h"

namespace gale::detail {

inline void applySafeTransferOptions(const CurlFunctions& functions, CURL* curl) {
    functions.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    functions.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    functions.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    functions.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    functions.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    functions.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    functions.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
}

} // namespace gale::detail
