// Data - an owned byte buffer: what the file utilities return and the image decoders and font readers
// consume. The buffer comes from malloc and goes back with free, so a reader's malloc'd buffer can be
// handed over without copying. Main thread only; depends on nothing but the C library.
#pragma once

#include <cstdint>

namespace gale {

class Data {
public:
    /// A process-wide empty buffer.
    static const Data Null;

    Data() = default;
    /// A copy of the other's bytes.
    Data(const Data& other);
    /// Takes the other's buffer; the other becomes empty.
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    /// Replaces the content with a copy of size bytes. A size of 0 or less, null bytes or a failed
    /// allocation leave the buffer empty (the last is logged).
    void copy(const unsigned char* bytes, std::int64_t size);
    /// Adopts a buffer allocated with malloc, without copying; this Data frees it. A buffer already
    /// held is freed first. Null bytes or a negative size record size 0.
    void fastSet(unsigned char* bytes, std::int64_t size);
    /// Takes the other's buffer, freeing the one held; the other becomes empty.
    void move(Data& other);
    /// Frees the buffer and becomes empty.
    void clear();

    /// True when there are no bytes or the size is 0.
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    /// Borrowed: valid until this Data changes or dies. Null when empty.
    unsigned char* getBytes() const { return _bytes; }
    std::int64_t getSize() const { return _size; }

private:
    unsigned char* _bytes = nullptr; // malloc'd, owned
    std::int64_t _size = 0;
};

} // namespace gale
