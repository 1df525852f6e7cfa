// WeakRef - a pointer to a Ref object that does not keep it alive and reads null once the object
// has begun to die (rule 6 of core/Ref.h). For fields that outlive a frame without retaining: a
// focused widget, a selected item, a listener's node. Main thread only. Header-only.
#pragma once

#include "core/Ref.h"

#include <cstddef>
#include <type_traits>

namespace gale {

template <class T> class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}
    /// Observes `object` (which may be null) without retaining it.
    WeakRef(T* object) : _object(object), _handle(detail::observe(object)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakRef(const WeakRef<U>& other) : WeakRef(other.get()) {}

    WeakRef& operator=(T* object) { return *this = WeakRef(object); }
    WeakRef& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    void reset() noexcept {
        _object = nullptr;
        _handle = {};
    }

    /// The object while it lives, else null. Borrowed.
    T* get() const { return _object && detail::isAlive(_handle) ? _object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    /// True when an object was stored and has died since; false for an empty reference.
    bool expired() const { return _object && !detail::isAlive(_handle); }

    /// Whether `object` is the one stored, alive or not. Compares addresses and reads nothing, so
    /// an object may ask it of itself in its destructor.
    bool refersTo(const T* object) const noexcept { return _object && _object == object; }
    /// The stored address, alive or not: for finding what was filed under it, never to be followed.
    T* address() const noexcept { return _object; }

private:
    T* _object = nullptr; // never dereferenced here; returned only while the handle is alive
    detail::WeakHandle _handle;
};

} // namespace gale
