// The settings store's files in the writable folder: the first byte picks which one the rest of the
// input becomes, the store's property list ("defaults.plist") or the legacy XML ("UserDefault.xml");
// then the store opens, reads and writes keys (moving legacy entries over) and closes.
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    gale::fuzz::clearScratchFolder();
    gale::FileUtilsApple::setDataDirectory(gale::fuzz::scratchFolder());
    const char* name = data[0] % 2 == 0 ? gale::UserDefault::kFileName : gale::UserDefault::kLegacyFileName;
    gale::fuzz::writeScratchFile(name, data + 1, size - 1);

    gale::UserDefault* store = gale::UserDefault::getInstance();
    if (store) {
        store->getBoolForKey("sound");
        store->getIntegerForKey("best", 3);
        store->getIntegerForKey("k");
        store->setIntegerForKey("coins", 5);
        store->getBoolForKey("coins");
    }
    gale::UserDefault::destroyInstance(); // flushes the write above
    return 0;
}
