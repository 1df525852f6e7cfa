// HttpAsynConnection - one URL request run on a worker thread with libcurl; its events (reply,
// data, failure, end) are delivered on the main thread through the scheduler, in order. Server trust
// is libcurl's standard verification (system CAs and the host name); with `sslFile` set, that
// certificate from the resources (a ".der" file) is the only anchor and the host is still checked.
// Nothing in the program uses it yet.
#pragma once

#include "core/Ref.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace gale {
class Scheduler;
}

namespace gale::bridge {

class HttpAsynConnection : public Ref {
public:
    explicit HttpAsynConnection(Scheduler* scheduler);
    ~HttpAsynConnection() override;

    /// Starts a GET of `srcURL` (false, logged, when one is already running or there is no address).
    /// The connection keeps itself alive until its last event has run.
    bool startRequest();
    /// Stops the running request; `finish` becomes true once the worker has ended.
    void cancel();

    bool finish() const { return _finish; }
    void setFinish(bool value) { _finish = value; }
    const std::string& srcURL() const { return _srcURL; }
    void setSrcURL(const std::string& url) { _srcURL = url; }
    const std::optional<std::string>& sslFile() const { return _sslFile; }
    void setSslFile(std::optional<std::string> name) { _sslFile = std::move(name); }
    const std::map<std::string, std::string>& responseHeader() const { return _responseHeader; }
    const std::string& responseData() const { return _responseData; }
    std::int64_t getDataTime() const { return _getDataTime; }
    std::int64_t responseCode() const { return _responseCode; }
    const std::string& statusString() const { return _statusString; }
    const std::optional<std::string>& responseError() const { return _responseError; }

    /// The reason phrase used for a status code ("OK" for 200).
    static std::string localizedStringForStatusCode(long code);

    // The delegate steps, run on the main thread.
    void didReceiveResponse(long code, std::map<std::string, std::string> header);
    void didReceiveData(const std::string& chunk);
    void didFailWithError(const std::string& error);
    void didFinishLoading();

private:
    void run(std::string url, std::string caPem);
    void post(std::function<void()> step);

    Scheduler* _scheduler;
    std::thread _worker;
    std::atomic<bool> _cancelled{false};
    bool _running = false;

    bool _finish = false;
    std::string _srcURL;
    std::optional<std::string> _sslFile;
    std::map<std::string, std::string> _responseHeader;
    std::string _responseData;
    std::int64_t _getDataTime = 0;
    std::int64_t _responseCode = 0;
    std::string _statusString;
    std::optional<std::string> _responseError;
};

} // namespace gale::bridge
