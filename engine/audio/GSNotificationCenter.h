// GSNotificationCenter - the process's default notification centre: synchronous, in-process,
// observers keyed by notification name. Safe to post from any thread; an observer runs on the
// posting thread. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class GSNotificationCenter {
public:
    using Token = std::uint64_t;

    static GSNotificationCenter& defaultCenter();

    /// Calls `observer` at every post of `name`; the token removes it again.
    Token addObserver(const std::string& name, std::function<void()> observer);
    /// Removing an unknown token does nothing.
    void removeObserver(Token token);
    /// Runs every observer of `name`, in the order they were added, outside the centre's lock, so an
    /// observer may add or remove observers.
    void post(const std::string& name);

private:
    struct Entry {
        Token token;
        std::string name;
        std::function<void()> observer;
    };
    std::mutex _mutex;
    std::vector<Entry> _entries;
    Token _nextToken = 1;
};
