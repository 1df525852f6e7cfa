// RefPtr - a field that keeps a Ref object alive: it holds exactly one reference on what it points
// to, taken when a pointer is stored and given back when it is replaced, reset or destroyed. It is
// how a class retains a member (rule 3 of core/Ref.h) without writing retain and release by hand.
// Header-only; the pointee may be an incomplete type wherever the pointer is not stored or dropped.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace gale {

template <class T> class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    /// Retains `object` (which may be null).
    explicit RefPtr(T* object) : _ptr(object) { retainPointee(); }
    RefPtr(const RefPtr& other) : _ptr(other._ptr) { retainPointee(); }
    RefPtr(RefPtr&& other) noexcept : _ptr(std::exchange(other._ptr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const RefPtr<U>& other) : _ptr(other.get()) {
        retainPointee();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(RefPtr<U>&& other) noexcept : _ptr(other.detach()) {}
    ~RefPtr() { releasePointee(); }

    /// Takes over a reference the caller already holds (a fresh object's first one) without
    /// retaining again.
    [[nodiscard]] static RefPtr adopt(T* object) noexcept {
        RefPtr adopted;
        adopted._ptr = object;
        return adopted;
    }

    /// Retains the new object before the old one is released, so storing the same object is safe.
    RefPtr& operator=(T* object) {
        RefPtr(object).swap(*this);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other._ptr; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }

    /// Releases the object held, if any. The release may destroy it, and with it things that
    /// point back here: the field is already null when that runs.
    void reset() {
        if (T* old = std::exchange(_ptr, nullptr)) {
            old->release();
        }
    }
    /// Gives up the reference without releasing it: the caller now owns it. Null when empty.
    [[nodiscard]] T* detach() noexcept { return std::exchange(_ptr, nullptr); }
    void swap(RefPtr& other) noexcept { std::swap(_ptr, other._ptr); }

    /// Borrowed; null when empty.
    T* get() const noexcept { return _ptr; }
    T* operator->() const noexcept { return _ptr; }
    T& operator*() const noexcept { return *_ptr; }
    explicit operator bool() const noexcept { return _ptr != nullptr; }

    template <class U> bool operator==(const RefPtr<U>& other) const noexcept { return _ptr == other.get(); }
    bool operator==(const T* object) const noexcept { return _ptr == object; }
    bool operator==(std::nullptr_t) const noexcept { return _ptr == nullptr; }

private:
    void retainPointee() {
        if (_ptr) {
            _ptr->retain();
        }
    }
    void releasePointee() {
        if (_ptr) {
            _ptr->release();
        }
    }

    T* _ptr = nullptr;
};

} // namespace gale
