// Vector - an ordered array of pointers to reference-counted objects that holds one reference on every
// element (Ref.h states the ownership rules). Adding retains, removing and destroying release; reading,
// iterating and reordering leave the counts alone. Main thread only.
#pragma once

#include "core/Log.h"
#include "core/Ref.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace gale {

template <class T> class Vector {
    static_assert(std::is_pointer_v<T>, "gale::Vector holds pointers to Ref objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    /// Empty, with room reserved for that many elements.
    explicit Vector(std::ptrdiff_t capacity) { reserve(capacity); }
    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::exchange(other._data, {})) {}
    ~Vector() { clear(); }

    /// Releases the old elements and retains the other's, in its order.
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other); // retains before anything is released, so shared elements survive
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Vector taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(Vector& other) noexcept { _data.swap(other._data); }

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    std::ptrdiff_t capacity() const { return static_cast<std::ptrdiff_t>(_data.capacity()); }
    /// Grows the storage to hold at least n elements; the elements are unchanged.
    void reserve(std::ptrdiff_t n) {
        if (n > 0) {
            _data.reserve(static_cast<std::size_t>(n));
        }
    }

    /// Borrowed pointer at the index, or null when the index is out of range.
    T at(std::ptrdiff_t index) const { return index >= 0 && index < size() ? _data[index] : nullptr; }
    /// Borrowed first / last element, or null when empty.
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    /// Index of the first occurrence, or -1.
    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    bool contains(T object) const { return getIndex(object) >= 0; }

    // Mutable iterators exist for reordering (std::sort over the children); storing a different
    // pointer through one bypasses the reference counts.
    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

    /// Appends the object and retains it. A null object is refused (logged) and nothing changes.
    void pushBack(T object) {
        static_assert(std::is_convertible_v<T, Ref*>, "gale::Vector holds pointers to Ref objects");
        if (!object) {
            log("Vector: pushBack of a null object ignored");
            return;
        }
        _data.push_back(object);
        object->retain();
    }

    /// Removes and releases the last element; nothing when empty.
    void popBack() {
        if (_data.empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    /// Releases the element at the index and closes the gap. Returns the position after it, or end()
    /// for an index out of range (nothing changes then).
    iterator erase(std::ptrdiff_t index) {
        if (index < 0 || index >= size()) {
            return _data.end();
        }
        T object = _data[index];
        auto next = _data.erase(_data.begin() + index);
        // Released after the removal, so a destructor that looks at this vector sees it consistent.
        std::ptrdiff_t offset = next - _data.begin();
        object->release();
        return _data.begin() + std::min(offset, size());
    }

    /// Removes the first occurrence of the object (every occurrence when removeAll), releasing each.
    void eraseObject(T object, bool removeAll = false) {
        for (std::ptrdiff_t index = getIndex(object); index >= 0; index = getIndex(object)) {
            erase(index);
            if (!removeAll) {
                break;
            }
        }
    }

    /// Releases every element, first to last, and empties the vector; the capacity stays.
    void clear() {
        if (_data.empty()) {
            return;
        }
        // Detach first: a destructor run by a release must not find half-released elements here.
        std::vector<T> released;
        released.swap(_data);
        for (T object : released) {
            object->release();
        }
        released.clear();
        if (_data.empty()) {
            _data.swap(released);
        }
    }

private:
    void retainAll() {
        for (T object : _data) {
            object->retain();
        }
    }

    std::vector<T> _data;
};

} // namespace gale
