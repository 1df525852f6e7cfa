// One entry of a ZIP archive (FileUtils::getFileDataFromZip): the archive is the input, written to a
// scratch file; the entry names are those the seeds use.
#include "core/FileUtils.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = gale::fuzz::writeScratchFile("archive.zip", data, size);
    gale::FileUtils* files = gale::FileUtils::makeInstance();
    for (const char* name : {"stored.txt", "deflated.bin", "folder/empty"}) {
        std::int64_t length = -1;
        unsigned char* entry = files->getFileDataFromZip(path, name, &length);
        if ((entry == nullptr) != (length == 0) || length < 0 || length > gale::FileUtils::kMaxZipEntrySize) {
            std::abort();
        }
        if (entry) {
            volatile unsigned char last = entry[length - 1];
            (void)last;
        }
        std::free(entry);
    }
    return 0;
}
