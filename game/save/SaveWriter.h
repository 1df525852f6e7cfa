// SaveWriter - a thread that makes saves durable off the frame. It always writes the newest state
// handed to it: a state handed over while another waits replaces it, so a burst of changes costs one
// write of the last. `drain` (at background and exit) waits until the newest state is written. The
// states travel in three buffers that trade places (the caller's, the waiting one, the one being
// written), so once they have grown a hand-over allocates nothing. Depends on the standard library only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SaveWriter {
public:
    /// Writes one state durably; true on success. Called on the writer's thread, one call at a time.
    using Write = std::function<bool(const std::string& bytes)>;

    /// `room`: the bytes each of the writer's own buffers starts with.
    explicit SaveWriter(Write write, std::size_t room = 0);
    /// Drains, then stops the thread.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    /// Hands over the newest state, taking bytes' buffer; returns at once. bytes is left holding a
    /// buffer to fill with the next state (its content is unspecified).
    void submit(std::string& bytes);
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
    std::string _pending;    // the state waiting, when _hasPending
    bool _hasPending = false;
    std::string _writing;    // the state being written; the thread's own
    std::string _lastFailed; // the newest state when its write failed
    bool _busy = false;
    bool _lastOk = true;
    bool _stop = false;
    std::thread _thread; // started once the fields above exist
};
