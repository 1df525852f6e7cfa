/*
 * Runs one worker thread that writes saves. submit swaps the newest state into the pending buffer
 * and wakes the thread. The thread swaps it into its own buffer and calls the write callback
 * outside the lock. drain waits until idle and retries the last failed state once. The destructor
 * drains, then sets _stop and joins.
 */
#include "save/SaveWriter.h"

SaveWriter::SaveWriter(Write write, std::size_t room) : _write(std::move(write)) {
    _pending.reserve(room);
    _writing.reserve(room);
    // Started last, so every field the thread reads already exists.
    _thread = std::thread([this] { run(); });
}

SaveWriter::~SaveWriter() {
    drain();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    _thread.join();
}

void SaveWriter::submit(std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The caller gets back the old pending buffer. Any state still waiting there is dropped,
        // unwritten.
        _pending.swap(bytes);
        _hasPending = true;
    }
    _wake.notify_one();
}

bool SaveWriter::waitIdleLocked(std::unique_lock<std::mutex>& lock) {
    _idle.wait(lock, [this] { return !_hasPending && !_busy; });
    return _lastOk;
}

bool SaveWriter::drain() {
    std::unique_lock<std::mutex> lock(_mutex);
    if (waitIdleLocked(lock)) {
        return true;
    }
    // Idle with a failed newest write: that state is copied back in and written once more.
    _pending = _lastFailed;
    _hasPending = true;
    _wake.notify_one();
    return waitIdleLocked(lock);
}

void SaveWriter::run() {
    while (true) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || _hasPending; });
            // The thread returns only with nothing pending, so a state submitted before stop is
            // still written.
            if (!_hasPending) {
                return; // stopping with nothing left to write
            }
            _writing.swap(_pending);
            _hasPending = false;
            _busy = true;
        }
        // Written without the lock: a save submitted meanwhile waits in _pending.
        const bool ok = _write(_writing);
        std::lock_guard<std::mutex> lock(_mutex);
        _busy = false;
        _lastOk = ok;
        if (!ok) {
            // Copied rather than swapped, because _writing stays the thread's buffer for the next
            // swap.
            _lastFailed = _writing;
        }
        // With a newer state waiting, the loop writes it before drain is woken.
        if (!_hasPending) {
            _idle.notify_all();
        }
    }
}
