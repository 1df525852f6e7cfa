#include "core/SharedLibrary.h"

#include "core/Log.h"

#include <dlfcn.h>

#include <cstring>

namespace gale::detail {

// dlsym hands back a data pointer; the table's members are function pointers of the same size.
static_assert(sizeof(void*) == sizeof(void (*)()));

bool openSharedLibrary(const char* name, const char* fileName, std::span<const SharedLibrarySymbol> symbols) {
    void* handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        log("SharedLibrary: %s is not available (%s)", name, why != nullptr ? why : fileName);
        return false;
    }
    for (const SharedLibrarySymbol& symbol : symbols) {
        ::dlerror();
        void* address = ::dlsym(handle, symbol.name);
        if (address == nullptr) {
            log("SharedLibrary: %s is not usable: %s has no %s", name, fileName, symbol.name);
            ::dlclose(handle); // the table is discarded, so nothing points into the library
            return false;
        }
        std::memcpy(symbol.slot, &address, sizeof(address));
    }
    return true;
}

} // namespace gale::detail
