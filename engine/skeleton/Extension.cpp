#include "skeleton/Extension.h"

#include "core/Data.h"
#include "core/FileUtils.h"

#include <climits>
#include <cstring>
#include <new>

namespace skel {

// The hooks go through operator new so that one counting allocator sees every allocation of the
// runtime (the benchmarks check that a frame allocates nothing).
void* skMalloc(std::size_t size) {
    return ::operator new(size == 0 ? 1 : size, std::nothrow);
}

void* skCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    std::size_t bytes = count * size;
    void* ptr = skMalloc(bytes);
    if (ptr) std::memset(ptr, 0, bytes == 0 ? 1 : bytes);
    return ptr;
}

void skFree(void* ptr) {
    ::operator delete(ptr);
}

char* skUtil_readFile(const char* path, int* length) {
    *length = 0;
    gale::FileUtils* files = gale::FileUtils::getInstance();
    if (!path || !files) return nullptr;
    std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) return nullptr;
    gale::Data data = files->getDataFromFile(fullPath);
    // Null data is either an empty file or one that cannot be read; only the first reads as empty.
    if (data.isNull() && files->getFileSize(fullPath) != 0) return nullptr;
    if (data.getSize() > INT_MAX - 1) return nullptr;
    int size = static_cast<int>(data.getSize());
    char* buffer = static_cast<char*>(skMalloc(static_cast<std::size_t>(size) + 1));
    if (!buffer) return nullptr;
    if (size > 0) std::memcpy(buffer, data.getBytes(), static_cast<std::size_t>(size));
    buffer[size] = '\0';
    *length = size;
    return buffer;
}

} // namespace skel
