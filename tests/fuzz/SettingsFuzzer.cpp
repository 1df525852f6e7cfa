// The settings store's files in the writable folder: the first byte picks which one the rest of the
// input becomes, the store's property list ("defaults.plist"), the legacy XML ("UserDefault.xml"),
// the backup ("defaults.plist.bak") beside a damaged store, or the backup beside a good store; then
// the store opens (moving legacy entries over, restoring one file from the other), reads and writes
// keys and closes. A text made of the input's first bytes, white space and markup characters among
// them, must read back as written, from both files: the flush leaves each holding it, so it reads
// back with the store's file damaged too.
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    gale::fuzz::clearScratchFolder();
    gale::FileUtilsApple::setDataDirectory(gale::fuzz::scratchFolder());
    const int mode = data[0] % 4;
    const char* name = mode == 0   ? gale::UserDefault::kFileName
                       : mode == 1 ? gale::UserDefault::kLegacyFileName
                                   : "defaults.plist.bak";
    gale::fuzz::writeScratchFile(name, data + 1, size - 1);
    if (mode == 2) {
        gale::fuzz::writeScratchFile(gale::UserDefault::kFileName, data, 1);
    } else if (mode == 3) {
        static constexpr char kGood[] = "<plist><dict><key>best</key><integer>7</integer></dict></plist>";
        gale::fuzz::writeScratchFile(gale::UserDefault::kFileName, reinterpret_cast<const std::uint8_t*>(kGood),
                                     sizeof kGood - 1);
    }
    static constexpr char kAlphabet[] = " \t\r\na&<>\"";
    std::string text;
    for (std::size_t i = 1; i < size && i <= 16; ++i) {
        text += kAlphabet[data[i] % (sizeof kAlphabet - 1)];
    }

    gale::UserDefault* store = gale::UserDefault::makeInstance();
    if (store) {
        store->getBoolForKey("sound");
        store->getIntegerForKey("best", 3);
        store->getIntegerForKey("k");
        store->setIntegerForKey("coins", 5);
        store->getBoolForKey("coins");
        store->writeString("text", text);
    }
    gale::UserDefault::destroyInstance(); // flushes the writes above
    store = gale::UserDefault::makeInstance();
    if (store && store->readString("text", "?") != text) {
        std::abort(); // a text that does not read back as written
    }
    gale::UserDefault::destroyInstance();
    if (store) {
        if (gale::fuzz::readScratchFile(gale::UserDefault::kFileName) !=
            gale::fuzz::readScratchFile("defaults.plist.bak")) {
            std::abort(); // a flush that left only one file holding it
        }
        gale::fuzz::writeScratchFile(gale::UserDefault::kFileName, data, 1);
        store = gale::UserDefault::makeInstance();
        if (store && store->readString("text", "?") != text) {
            std::abort(); // a flush lost with one damaged file
        }
        gale::UserDefault::destroyInstance();
    }
    return 0;
}
