// CourseDownload - the transfer behind PlatformBridge::downloadFile: a libcurl GET on a worker thread
// with bounded time and size, TLS verified and redirects kept to http and https; the verdict and
// the file write happen on the main thread through the scheduler.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gale {
class Scheduler;
}

namespace gale::bridge {

struct DownloadLimits {
    long connectTimeoutSeconds = 15;
    long idleTimeoutSeconds = 60; // no byte for this long ends the transfer
    std::size_t maxBytes = 32u * 1024u * 1024u;
};

/// What a download reports, on the main thread; see PlatformBridge::downloadFile.
struct DownloadCallbacks {
    std::function<void(int)> done;
    std::function<bool(const std::string&)> accept; // called on the worker thread
    std::function<void(int)> refused;
};

/// The build number an "x-build" header value names: a whole decimal number from 0 to INT_MAX,
/// optionally between spaces or tabs; nullopt for anything else (no digits, a sign, any other
/// character, a number out of range).
std::optional<int> buildNumberOf(std::string_view value);

/// Starts one download; the completions are queued on `scheduler`. See PlatformBridge::downloadFile.
void startDownload(Scheduler* scheduler, const DownloadLimits& limits, const std::string& url, const std::string& path,
                   DownloadCallbacks callbacks);

/// Downloads started whose completion has not yet run on the main thread.
int downloadsInFlight();

/// Stops every running transfer and joins the workers (at exit). Their completions are dropped.
void stopDownloads();

} // namespace gale::bridge
