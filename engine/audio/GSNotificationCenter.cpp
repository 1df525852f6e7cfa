/*
 * Keeps observers in one vector guarded by one mutex; tokens count up from 1, so each addObserver
 * returns a new token and removal matches it exactly.
 */
#include "audio/GSNotificationCenter.h"

#include <algorithm>

GSNotificationCenter& GSNotificationCenter::defaultCenter() {
    static GSNotificationCenter center;
    return center;
}

GSNotificationCenter::Token GSNotificationCenter::addObserver(const std::string& name, std::function<void()> observer) {
    std::lock_guard lock(_mutex);
    Token token = _nextToken++;
    _entries.push_back({token, name, std::move(observer)});
    return token;
}

void GSNotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(_mutex);
    std::erase_if(_entries, [token](const Entry& e) { return e.token == token; });
}

void GSNotificationCenter::post(const std::string& name) {
    // Calls go through this copy, so an observer removed by another observer, or by another
    // thread, during a post may still run once for that post.
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(_mutex);
        for (const Entry& e : _entries) {
            if (e.name == name) {
                observers.push_back(e.observer);
            }
        }
    }
    for (auto& observer : observers) {
        observer();
    }
}
