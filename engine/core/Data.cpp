/*
 * Keeps one malloc'd buffer and its size. Constructors, destructor and assignments all work
 * through copy, move and clear, so buffers are released with free.
 */
#include "core/Data.h"

#include "core/Log.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace gale {

const Data Data::Null;

Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept {
    move(other);
}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    // Self-assignment skips the copy and its allocation entirely.
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    move(other);
    return *this;
}

void Data::copy(const unsigned char* bytes, std::int64_t size) {
    if (!bytes || size <= 0) {
        clear();
        return;
    }
    // Allocate before freeing, so copying a part of this buffer onto itself stays valid.
    auto* fresh = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
    if (!fresh) {
        log("Data: failed to allocate %lld bytes", static_cast<long long>(size));
        clear();
        return;
    }
    std::memcpy(fresh, bytes, static_cast<std::size_t>(size));
    clear();
    _bytes = fresh;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, std::int64_t size) {
    // Re-adopting the buffer already held must not free it, or _bytes would dangle.
    if (bytes != _bytes) {
        std::free(_bytes);
    }
    _bytes = bytes;
    _size = (bytes && size > 0) ? size : 0;
}

void Data::move(Data& other) {
    // Without this check, freeing _bytes first would lose the buffer being taken.
    if (this == &other) {
        return;
    }
    std::free(_bytes);
    _bytes = std::exchange(other._bytes, nullptr);
    _size = std::exchange(other._size, 0);
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace gale
