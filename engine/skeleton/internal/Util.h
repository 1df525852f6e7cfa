// Small helpers shared by the skeleton runtime's sources: owned text copies and typed allocation.
#pragma once

#include "skeleton/Extension.h"

#include <cstring>

namespace skel::detail {

/// An owned copy of text (skFree), or null for null text.
inline char* copyText(const char* text) {
    if (!text) return nullptr;
    std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(skMalloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

/// An owned copy of length bytes of text with a NUL after them.
inline char* copyText(const char* text, std::size_t length) {
    char* copy = static_cast<char*>(skMalloc(length + 1));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/// Replaces *field with a copy of text, freeing the old text.
inline void setText(char** field, const char* text) {
    char* copy = copyText(text);
    skFree(*field);
    *field = copy;
}

/// count zero-filled T (skFree); null when count is 0 or less.
template <typename T> T* newArray(int count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(skCalloc(static_cast<std::size_t>(count), sizeof(T)));
}

/// One zero-filled T (skFree).
template <typename T> T* newZeroed() {
    return static_cast<T*>(skCalloc(1, sizeof(T)));
}

} // namespace skel::detail
