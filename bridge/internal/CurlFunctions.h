// CurlFunctions - the libcurl functions the network connection and the course download call, loaded
// on the first transfer (core/SharedLibrary.h): a run that makes no request never loads libcurl and
// the libraries it brings (TLS, Kerberos, LDAP, SSH, ...). libcurl's header still gives the types and
// options. Without the header's type-checking macros, every option value passed must already have the
// type libcurl reads (long, curl_off_t, a pointer).
#pragma once

#include "core/SharedLibrary.h"

#include <curl/curl.h>

namespace gale::detail {

#define GALE_CURL_FUNCTIONS(X)                                                                                         \
    X(globalInit, curl_global_init)                                                                                    \
    X(easyInit, curl_easy_init)                                                                                        \
    X(easySetopt, curl_easy_setopt)                                                                                    \
    X(easyPerform, curl_easy_perform)                                                                                  \
    X(easyGetinfo, curl_easy_getinfo)                                                                                  \
    X(easyStrerror, curl_easy_strerror)                                                                                \
    X(easyCleanup, curl_easy_cleanup)

struct CurlFunctions {
    static constexpr const char* kName = "libcurl";
    static const char* const kFileName; // the soname of the libcurl this build's header describes
    GALE_SHARED_LIBRARY_TABLE(GALE_CURL_FUNCTIONS)
};

/// libcurl's functions, loaded and globally initialised on the first call from any thread (a
/// transfer's worker). Null when libcurl is missing on this machine, which the first call logs once;
/// every transfer then fails without being made.
const CurlFunctions* curlFunctions();

} // namespace gale::detail
