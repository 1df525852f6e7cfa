/*
 * An asynchronous HTTP request for one connection object. startRequest checks the state,
 * optionally turns a bundled DER certificate into a PEM trust anchor, resets the results, retains
 * the object and starts a worker thread in run. On the worker, libcurl callbacks post the response
 * head and each body chunk to the main thread through the scheduler; a non-2xx status aborts the
 * transfer. A final posted step reports success or failure unless the request was cancelled or
 * refused, then clears _running, joins the worker and releases. _cancelled is the only flag read
 * on both threads.
 */
#include "bridge/HttpAsynConnection.h"
#include "bridge/internal/CurlFunctions.h"
#include "bridge/internal/SafeTransfer.h"

#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"

#include <cctype>

namespace gale::bridge {

namespace {

// Standard base64 with '=' padding: three bytes make four characters. "Ma" gives "TWE=", and "M"
// gives "TQ==".
std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Wraps the base64 text at 64 characters per line between the PEM certificate markers.
std::string derToPem(const std::string& der) {
    const std::string text = base64(der);
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t i = 0; i < text.size(); i += 64) {
        pem += text.substr(i, 64) + "\n";
    }
    return pem + "-----END CERTIFICATE-----\n";
}

// Lives on the worker's stack for one transfer. The header map holds the headers of the reply
// currently being read.
struct WorkerState {
    HttpAsynConnection* connection;
    std::map<std::string, std::string> header;
    bool refusedStatus = false;
    CURL* curl = nullptr;
    std::function<void(std::function<void()>)> post;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<WorkerState*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    // A status line starts a new reply, for example after a redirect, so the previous reply's
    // headers are dropped.
    if (line.rfind("HTTP/", 0) == 0) {
        s->header.clear();
        return n;
    }
    if (!line.empty()) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') {
                ++start;
            }
            // Keys are kept in the case the server sent them, and a repeated header keeps its last
            // value.
            s->header[line.substr(0, colon)] = line.substr(start);
        }
        return n;
    }
    // The end of one reply's header block.
    long code = 0;
    detail::curlFunctions()->easyGetinfo(s->curl, CURLINFO_RESPONSE_CODE, &code); // loaded: a transfer runs
    // Checks only the spellings "Location" and "location" to recognise a redirect libcurl will
    // follow.
    if (code >= 300 && code < 400 && (s->header.count("Location") || s->header.count("location"))) {
        return n; // followed by libcurl; the next reply counts
    }
    HttpAsynConnection* c = s->connection;
    // The header map is copied into the posted step because the worker keeps changing its own.
    s->post([c, code, header = s->header] { c->didReceiveResponse(code, header); });
    if (code < 200 || code > 299) {
        s->refusedStatus = true;
        // Returning fewer bytes than given makes libcurl abort. refusedStatus keeps that abort
        // from being reported as an error; a 404 reaches the main thread only as
        // didReceiveResponse(404).
        return 0; // cancels the transfer
    }
    return n;
}

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<WorkerState*>(user);
    HttpAsynConnection* c = s->connection;
    // Each chunk is copied because libcurl's buffer is only valid during the callback. Chunks
    // arrive in order through the main-thread queue.
    s->post([c, chunk = std::string(data, size * count)] { c->didReceiveData(chunk); });
    return size * count;
}

int onProgress(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero answer makes libcurl abort the transfer. This is how cancel() and the destructor
    // stop a running request.
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

HttpAsynConnection::HttpAsynConnection(Scheduler* scheduler) : _scheduler(scheduler) {}

HttpAsynConnection::~HttpAsynConnection() {
    // Cancels and then waits for the worker, so run never touches a destroyed object.
    _cancelled = true;
    if (_worker.joinable()) {
        _worker.join();
    }
}

std::string HttpAsynConnection::localizedStringForStatusCode(long code) {
    switch (code) {
    case 200: return "OK";
    case 201: return "created";
    case 204: return "no content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 304: return "not modified";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 500: return "internal server error";
    case 503: return "service unavailable";
    // Codes missing from the table fall into ranges: 418 gives "client error", 502 gives "server
    // error", and 307 or 150 give "".
    default: return code >= 200 && code < 300 ? "success" : code >= 400 && code < 500 ? "client error"
                                                          : code >= 500 ? "server error" : "";
    }
}

void HttpAsynConnection::post(std::function<void()> step) { _scheduler->performFunctionInMainThread(std::move(step)); }

bool HttpAsynConnection::startRequest() {
    // Refuses a second request while one runs, and also refuses an empty URL or a missing
    // scheduler, since every event is posted through it.
    if (_running || _srcURL.empty() || !_scheduler) {
        log("HttpAsynConnection: cannot start a request%s", _running ? " while one runs" : "");
        return false;
    }
    std::string caPem;
    if (_sslFile) {
        std::string der;
        const std::string path = FileUtils::getInstance()->fullPathForFilename(*_sslFile + ".der");
        // With a certificate name set, a missing or empty file stops the request before anything
        // starts.
        if (!readWholeFile(path, der) || der.empty()) {
            log("HttpAsynConnection: no certificate %s.der; the request is not made", _sslFile->c_str());
            return false;
        }
        caPem = derToPem(der);
    }
    log("Starting to load %s", _srcURL.c_str());
    _finish = false;
    _responseData.clear();
    _getDataTime = 0;
    _responseError.reset();
    _cancelled = false;
    _running = true;
    // An earlier worker may still be joinable. Assigning to a joinable std::thread terminates the
    // program, so it is joined first.
    if (_worker.joinable()) {
        _worker.join();
    }
    // Keeps the object alive until the final posted step calls release.
    retain(); // until the last event has run
    _worker = std::thread(&HttpAsynConnection::run, this, _srcURL, std::move(caPem));
    return true;
}

void HttpAsynConnection::cancel() { _cancelled = true; }

void HttpAsynConnection::run(std::string url, std::string caPem) {
    WorkerState state;
    state.connection = this;
    state.post = [this](std::function<void()> step) { post(std::move(step)); };
    std::optional<std::string> error;
    const detail::CurlFunctions* functions = detail::curlFunctions(); // loaded here, off the main thread
    if (functions == nullptr) {
        error = "libcurl is not available";
    } else if (CURL* curl = functions->easyInit()) {
        state.curl = curl;
        functions->easySetopt(curl, CURLOPT_URL, url.c_str());
        detail::applySafeTransferOptions(*functions, curl);
        if (!caPem.empty()) {
            // CURL_BLOB_COPY makes libcurl take its own copy of the PEM, so the local string may
            // go away after perform.
            curl_blob blob{caPem.data(), caPem.size(), CURL_BLOB_COPY};
            functions->easySetopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        }
        functions->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
        functions->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Ends a transfer that moves less than one byte per second for 60 seconds.
        functions->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        functions->easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        functions->easySetopt(curl, CURLOPT_HEADERDATA, &state);
        functions->easySetopt(curl, CURLOPT_WRITEFUNCTION, onData);
        functions->easySetopt(curl, CURLOPT_WRITEDATA, &state);
        functions->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        functions->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        functions->easySetopt(curl, CURLOPT_XFERINFODATA, &_cancelled);
        const CURLcode rc = functions->easyPerform(curl);
        // A refused status is not an error. A cancel yields an abort error, but the final step
        // drops it.
        if (rc != CURLE_OK && !state.refusedStatus) {
            error = functions->easyStrerror(rc);
        }
        functions->easyCleanup(curl);
    } else {
        error = "no transfer handle";
    }
    // Snapshots the flags on the worker. A cancel after this point still lets the outcome be
    // reported.
    const bool cancelled = _cancelled;
    const bool refused = state.refusedStatus;
    post([this, error, cancelled, refused] {
        if (!cancelled && !refused) {
            if (error) {
                didFailWithError(*error);
            } else {
                didFinishLoading();
            }
        }
        _finish = true;
        _running = false;
        // Runs on the main thread. The worker has already posted this step and only has to return,
        // so the join is short.
        if (_worker.joinable()) {
            _worker.join();
        }
        release();
    });
}

void HttpAsynConnection::didReceiveResponse(long code, std::map<std::string, std::string> header) {
    if (_cancelled) {
        return;
    }
    log("Received response from request to url %s", _srcURL.c_str());
    _responseHeader = std::move(header);
    _responseCode = code;
    _statusString = localizedStringForStatusCode(code);
    // The worker aborts the transfer for this status, so the request is finished here and no
    // finish or failure event follows.
    if (code < 200 || code > 299) {
        _finish = true; // the worker has stopped the transfer
        return;
    }
    // A 2xx reply after a redirect starts the body from empty.
    _responseData.clear();
}

void HttpAsynConnection::didReceiveData(const std::string& chunk) {
    if (_cancelled) {
        return;
    }
    _responseData += chunk;
    ++_getDataTime;
}

void HttpAsynConnection::didFailWithError(const std::string& error) {
    _responseError = error;
    _finish = true;
}

void HttpAsynConnection::didFinishLoading() { _finish = true; }

} // namespace gale::bridge
