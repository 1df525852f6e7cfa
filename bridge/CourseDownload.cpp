/*
 * Runs HTTP GET downloads of course files on worker threads through curl functions reached via
 * detail::curlFunctions, and hands each outcome back to the main thread through a retained
 * Scheduler. startDownload counts the transfer, retains the scheduler and starts a thread on
 * runTransfer. That thread collects the body and the "x-build" header into a Transfer, reaches its
 * verdict, then queues a closure that releases the scheduler, reports a refused build, writes the
 * file atomically and reports the accepted build. A process-wide Registry holds the threads, the
 * in-flight count and a stopping flag that aborts running transfers until stop() has joined them.
 */
#include "bridge/CourseDownload.h"
#include "bridge/internal/CurlFunctions.h"
#include "bridge/internal/SafeTransfer.h"

#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gale::bridge {

namespace {

// State shared by the main thread and the workers: the mutex guards workers and heldByStopped,
// while the two atomics are read without it.
struct Registry {
    std::mutex mutex;
    std::list<std::thread> workers;
    std::vector<Scheduler*> heldByStopped; // a stopped worker's scheduler reference, released by stop()
    // While true, onProgress aborts every running transfer, and finishing workers park their
    // scheduler in heldByStopped instead of queueing a completion.
    std::atomic<bool> stopping{false};
    // Drops only when a completion closure runs on the main thread or a worker stops, not when the
    // transfer itself ends.
    std::atomic<int> inFlight{0};

    // Joins any worker still listed at static destruction, since destroying a joinable std::thread
    // calls std::terminate.
    ~Registry() { stop(); }

    // On the main thread: joins the workers, then drops the scheduler references that stopped ones kept.
    void stop() {
        // Set before joining, so running transfers abort and their workers take the stopping
        // branch in runTransfer.
        stopping = true;
        std::list<std::thread> joining;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The list is taken out under the lock and joined without it, because a stopping
            // worker locks the same mutex to park its scheduler and would otherwise block the join
            // forever.
            joining.swap(workers);
        }
        for (std::thread& t : joining) {
            if (t.joinable()) {
                t.join();
            }
        }
        // Only after every join is heldByStopped complete.
        std::vector<Scheduler*> held;
        {
            std::lock_guard<std::mutex> lock(mutex);
            held.swap(heldByStopped);
        }
        for (Scheduler* scheduler : held) {
            scheduler->release();
        }
        // Cleared again so that downloads started later run normally.
        stopping = false;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

// Lives on the worker's stack for the whole easyPerform call; onBody and onHeader reach it through
// their user pointer.
struct Transfer {
    std::string body;
    std::optional<std::string> build; // the "x-build" header's text, blanks around it cut, when there was one
    bool buildsDiffer = false;        // the reply repeats "x-build" with another value
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

// Returning fewer bytes than were given makes curl end the transfer. With maxBytes 1000, a body of
// 900 and a chunk of 200, 1100 exceeds the limit, so tooLarge is set.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with an error
    }
    t->body.append(data, n);
    return n;
}

// Called once per header line, the status line and the closing blank line included; a line without
// a colon is passed over.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    // An rfind at position 0 is a prefix test.
    if (line.rfind("HTTP/", 0) == 0) {
        t->build.reset(); // a new reply (after a redirect): its own headers count
        t->buildsDiffer = false;
        return n;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return n;
    }
    std::string name = line.substr(0, colon);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "x-build") {
        // Blanks around the value are not part of it, so "x-build: 2" and "X-Build:2" say the same.
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        std::string_view value = std::string_view(line).substr(colon + 1);
        while (!value.empty() && blank(value.front())) {
            value.remove_prefix(1);
        }
        while (!value.empty() && blank(value.back())) {
            value.remove_suffix(1);
        }
        // Two different builds cannot both describe the body: the reply is refused, whichever came last.
        if (t->build && *t->build != value) {
            t->buildsDiffer = true;
        }
        t->build = std::string(value);
    }
    return n;
}

// A nonzero return aborts the transfer, which is how stop() cuts short downloads in progress.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return registry().stopping ? 1 : 0; }

// Takes everything by value because it runs on its own thread after startDownload has returned.
void runTransfer(Scheduler* scheduler, DownloadLimits limits, std::string url, std::string path,
                 DownloadCallbacks callbacks) {
    Transfer t;
    t.maxBytes = limits.maxBytes;
    bool completed = false;
    long status = 0;
    const detail::CurlFunctions* functions = detail::curlFunctions(); // loaded here, off the main thread
    if (CURL* curl = functions != nullptr ? functions->easyInit() : nullptr) {
        functions->easySetopt(curl, CURLOPT_URL, url.c_str());
        functions->easySetopt(curl, CURLOPT_HTTPGET, 1L);
        detail::applySafeTransferOptions(*functions, curl);
        functions->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
        // Below 1 byte per second for idleTimeoutSeconds, the transfer ends, which acts as an idle
        // timeout.
        functions->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        functions->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, limits.idleTimeoutSeconds);
        // Refuses early when the reply announces a larger size; onBody catches bodies that
        // announce none.
        functions->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        functions->easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        functions->easySetopt(curl, CURLOPT_WRITEDATA, &t);
        functions->easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        functions->easySetopt(curl, CURLOPT_HEADERDATA, &t);
        functions->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        functions->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        const CURLcode rc = functions->easyPerform(curl);
        completed = rc == CURLE_OK;
        t.tooLarge = t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED;
        // Status stays 0 when no reply arrived, which the range check below refuses.
        functions->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (!completed) {
            log("PlatformBridge: download failed (%s)", t.tooLarge ? "reply too large" : functions->easyStrerror(rc));
        }
        functions->easyCleanup(curl);
    }
    if (registry().stopping) {
        // The scheduler's reference may only be dropped on the main thread: stop() does it.
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().heldByStopped.push_back(scheduler);
        registry().inFlight--;
        return;
    }
    // The verdict, the acceptance check included, is reached here, off the main thread.
    const std::optional<int> build = t.build && !t.buildsDiffer ? buildNumberOf(*t.build) : std::nullopt;
    const bool numbered = build.has_value();
    bool accepted = false;
    // Set even for an unfinished transfer: with "x-build: 7" and a body over the limit, refused(7)
    // is called on the main thread.
    bool refusedBuild = t.tooLarge && numbered; // a numbered archive too large to take
    if (completed) { // a failed transfer is logged above
        if (status < 200 || status > 299) {
            log("PlatformBridge: download refused (status %ld)", status);
        } else if (!t.build) {
            log("PlatformBridge: download refused (no x-build)");
        } else if (t.buildsDiffer) {
            log("PlatformBridge: download refused (two different x-build headers)");
        } else if (!numbered) {
            log("PlatformBridge: download refused (x-build is not a whole number from 0 to %d)", INT_MAX);
        } else if (t.body.empty()) {
            log("PlatformBridge: download refused (empty body)");
        } else if (callbacks.accept && !callbacks.accept(t.body)) {
            log("PlatformBridge: download refused by its check");
            refusedBuild = true;
        } else {
            accepted = true;
        }
    }
    // The body and callbacks move into the closure, so it owns everything it needs after this
    // thread ends.
    auto finish = [scheduler, accepted, refusedBuild, build, path = std::move(path), body = std::move(t.body),
                   done = std::move(callbacks.done), refused = std::move(callbacks.refused)] {
        registry().inFlight--;
        scheduler->release(); // the director still holds it: its update is running this
        // Comes before the accepted check, so a refused build is reported although nothing is
        // written.
        if (refusedBuild && refused) {
            refused(*build);
        }
        if (!accepted) {
            return;
        }
        if (!writeFileAtomically(path, body)) {
            return; // logged; the old file stays and no build is reported
        }
        if (done) {
            done(*build);
        }
    };
    scheduler->performFunctionInMainThread(std::move(finish));
}

} // namespace

// Only spaces and tabs are trimmed, and signs are not allowed: " 42 " gives 42, "007" gives 7,
// "+1" and "" give nothing. The check after each digit keeps number at most INT_MAX before the
// next multiply, so the long long cannot overflow; "2147483648" gives nothing.
std::optional<int> buildNumberOf(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && blank(value.back())) {
        value.remove_suffix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    long long number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
        if (number > INT_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<int>(number);
}

// The thread is created and listed under the mutex, so stop() either joins it or runs before it
// exists.
void startDownload(Scheduler* scheduler, const DownloadLimits& limits, const std::string& url, const std::string& path,
                   DownloadCallbacks callbacks) {
    if (url.empty()) {
        log("PlatformBridge: no download address; no request made");
        return;
    }
    if (!scheduler) {
        log("PlatformBridge: no main-thread scheduler for a download");
        return;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.inFlight++;
    scheduler->retain(); // the worker queues its completion on it, even if the director lets it go
    r.workers.emplace_back(runTransfer, scheduler, limits, url, path, std::move(callbacks));
}

// Counts a download from its start until its main-thread completion has run.
int downloadsInFlight() { return registry().inFlight; }

void stopDownloads() { registry().stop(); }

namespace PlatformBridge {

void downloadFile(const std::string& url, const std::string& path, std::function<void(int)> done,
                  std::function<bool(const std::string&)> accept, std::size_t maxBytes,
                  std::function<void(int)> refused) {
    DeviceServices* s = DeviceServices::current();
    if (!s) {
        log("PlatformBridge: no device services for a download");
        return;
    }
    const DeviceSettings& settings = s->settings();
    if (settings.mapsServer.empty()) {
        log("PlatformBridge: no course server is set; no request made");
        return;
    }
    DownloadLimits limits;
    limits.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    limits.idleTimeoutSeconds = settings.idleTimeoutSeconds;
    // A maxBytes of 0 takes the settings' limit; otherwise the smaller one wins. With a 5 MB
    // setting, 1 MB stays 1 MB and 10 MB becomes 5 MB.
    limits.maxBytes = maxBytes > 0 ? std::min(maxBytes, settings.maxDownloadBytes) : settings.maxDownloadBytes;
    startDownload(s->scheduler(), limits, url, path, {std::move(done), std::move(accept), std::move(refused)});
}

} // namespace PlatformBridge
} // namespace gale::bridge
