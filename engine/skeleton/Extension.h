// Extension - the skeleton runtime's only ways out: its allocation hooks and its file reader. Every
// structure of the runtime is allocated through skMalloc/skCalloc and freed with skFree; files are
// read through the engine's file utilities. Depends on core only.
#pragma once

#include <cstddef>

namespace skel {

/// size bytes, uninitialised; null when the memory cannot be had.
void* skMalloc(std::size_t size);
/// count * size zero-filled bytes; null when the product overflows or the memory cannot be had.
void* skCalloc(std::size_t count, std::size_t size);
/// Frees what skMalloc or skCalloc returned; null is ignored.
void skFree(void* ptr);

/// The whole file at path (resolved through the file utilities) in a new buffer the caller frees with
/// skFree, followed by one NUL byte; *length is the byte count without the NUL. Null (length 0) when the
/// file is missing or cannot be read; an existing empty file gives an empty buffer.
char* skUtil_readFile(const char* path, int* length);

} // namespace skel
