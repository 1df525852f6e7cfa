// SaveWriter - a thread that makes saves durable off the frame. It always writes the newest state
// handed to it: a state handed over while another waits replaces it, so a burst of changes costs one
// write of the last. `drain` (at background and exit) waits until the newest state is written.
// Depends on the standard library only.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class SaveWriter {
public:
    /// Writes one state durably; true on success. Called on the writer's thread, one call at a time.
    using Write = std::function<bool(const std::string& bytes)>;

    explicit SaveWriter(Write write);
    /// Drains, then stops the thread.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    /// Hands over the newest state; returns at once.
    void submit(std::string bytes);
    /// Waits until the newest state handed over has been written. When that write failed it is tried
    /// once more. True when the newest state is on disk (or nothing was ever handed over).
    bool drain();

private:
    void run();
    /// Waits for the thread to go idle; the newest write's result.
    bool waitIdleLocked(std::unique_lock<std::mutex>& lock);

    Write _write;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::optional<std::string> _pending;
    std::string _lastFailed; // the newest state when its write failed
    bool _busy = false;
    bool _lastOk = true;
    bool _stop = false;
    std::thread _thread; // last: starts once the fields above exist
};
