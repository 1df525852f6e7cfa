// Map - an unordered hash map from a key (string, integer or pointer) to pointers of reference-counted
// objects, holding one reference on every value (Ref.h states the ownership rules). Inserting retains,
// erasing, replacing and destroying release; lookups leave the counts alone. Main thread only.
#pragma once

#include "core/Log.h"
#include "core/Ref.h"

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gale {

template <class K, class V> class Map {
    static_assert(std::is_pointer_v<V>, "gale::Map holds pointers to Ref objects");

public:
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    /// Empty, with buckets for that many entries.
    explicit Map(std::ptrdiff_t capacity) { reserve(capacity); }
    Map(const Map& other) : _data(other._data) {
        for (const auto& entry : _data) {
            entry.second->retain();
        }
    }
    Map(Map&& other) noexcept : _data(std::exchange(other._data, {})) {}
    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other); // retains before anything is released, so shared values survive
            swap(copy);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Map taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(Map& other) noexcept { _data.swap(other._data); }

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void reserve(std::ptrdiff_t n) {
        if (n > 0) {
            _data.reserve(static_cast<std::size_t>(n));
        }
    }

    /// Borrowed value stored under the key, or null when absent.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    /// Every key, in the map's iteration order.
    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }

    /// Stores the object under the key and retains it, releasing a value stored there before.
    /// A null object is refused (logged) and nothing changes.
    void insert(const K& key, V object) {
        static_assert(std::is_convertible_v<V, Ref*>, "gale::Map holds pointers to Ref objects");
        if (!object) {
            log("Map: insert of a null object ignored");
            return;
        }
        // Retain first: re-inserting the object already stored must not free it on the way.
        object->retain();
        auto [it, inserted] = _data.try_emplace(key, object);
        if (!inserted) {
            V previous = std::exchange(it->second, object);
            previous->release();
        }
    }

    /// Releases and removes the key's value. Returns whether an entry was removed.
    bool erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return false;
        }
        V object = it->second;
        _data.erase(it);
        object->release();
        return true;
    }

    /// Releases every value in iteration order and removes all entries.
    void clear() {
        if (_data.empty()) {
            return;
        }
        // Detach first: a destructor run by a release must not find half-released values here.
        std::unordered_map<K, V> released;
        released.swap(_data);
        for (const auto& entry : released) {
            entry.second->release();
        }
    }

private:
    std::unordered_map<K, V> _data;
};

} // namespace gale
