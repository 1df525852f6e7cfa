#include "save/SaveWriter.h"

SaveWriter::SaveWriter(Write write) : _write(std::move(write)), _thread([this] { run(); }) {}

SaveWriter::~SaveWriter() {
    drain();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    _thread.join();
}

void SaveWriter::submit(std::string bytes) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending = std::move(bytes);
    }
    _wake.notify_one();
}

bool SaveWriter::waitIdleLocked(std::unique_lock<std::mutex>& lock) {
    _idle.wait(lock, [this] { return !_pending && !_busy; });
    return _lastOk;
}

bool SaveWriter::drain() {
    std::unique_lock<std::mutex> lock(_mutex);
    if (waitIdleLocked(lock)) {
        return true;
    }
    _pending = _lastFailed;
    _wake.notify_one();
    return waitIdleLocked(lock);
}

void SaveWriter::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (true) {
        _wake.wait(lock, [this] { return _stop || _pending; });
        if (!_pending) {
            return; // stopping with nothing left to write
        }
        std::string bytes = std::move(*_pending);
        _pending.reset();
        _busy = true;
        lock.unlock();
        const bool ok = _write(bytes);
        lock.lock();
        _busy = false;
        _lastOk = ok;
        if (!ok) {
            _lastFailed = std::move(bytes);
        }
        if (!_pending) {
            _idle.notify_all();
        }
    }
}
