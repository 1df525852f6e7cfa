// The save file: the first byte picks what the rest of the input becomes, the file "secure" as it
// stands (0), a plain text enciphered with the shipped key as "secure" (1) or as "secure.bak" beside
// a damaged "secure" (2), so the JSON reading is reached too, or "secure.bak" as it stands beside a
// good "secure" (3). The store opens, reads every kind of member, saves one, and a second store must
// read the saved value back; reading the same members and saving again, it must keep nothing more
// aside (a member of the wrong type was left out) and leave both files holding that save, so that a
// third store finds it with "secure" damaged.
#include "save/SecureStore.h"
#include "save/XxteaCipher.h"
#include "support/GameClock.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t filesInScratch() {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(gale::fuzz::scratchFolder(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    gale::fuzz::clearScratchFolder();
    const std::string_view key = SecureStore::kShippedKey;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const int mode = data[0] % 4;
    if (mode == 0) {
        gale::fuzz::writeScratchFile(SecureStore::kFileName, rest.data(), rest.size());
    } else if (mode == 3) {
        const XxteaCipher::Bytes good = XxteaCipher::encrypt(
            bytesOf("{\"coins\" : 3}"), {reinterpret_cast<const std::uint8_t*>(key.data()), 16});
        gale::fuzz::writeScratchFile("secure", good.data(), good.size());
        gale::fuzz::writeScratchFile("secure.bak", rest.data(), rest.size());
    } else {
        const XxteaCipher::Bytes sealed =
            XxteaCipher::encrypt(rest, {reinterpret_cast<const std::uint8_t*>(key.data()), 16});
        const std::optional<XxteaCipher::Bytes> opened =
            XxteaCipher::decrypt(sealed, {reinterpret_cast<const std::uint8_t*>(key.data()), 16});
        if (!rest.empty() && (!opened || !std::equal(opened->begin(), opened->end(), rest.begin(), rest.end()))) {
            std::abort(); // the cipher must give back what it was given
        }
        gale::fuzz::writeScratchFile(mode == 1 ? "secure" : "secure.bak", sealed.data(), sealed.size());
        if (mode == 2) {
            gale::fuzz::writeScratchFile("secure", data, 1);
        }
    }

    ManualClock clock(1'700'000'000);
    {
        SecureStore store(gale::fuzz::scratchFolder(), key, clock);
        store.getInt("coins", 0);
        store.getInt64("lastGift", 0);
        store.getBool("lock_2", true);
        const int coins = store.addInt("coins", 1);
        SecureStore again(gale::fuzz::scratchFolder(), key, clock);
        if (again.getInt("coins", -1) != coins) {
            std::abort(); // a save that does not read back
        }
        again.getInt64("lastGift", 0);
        again.getBool("lock_2", true);
        const std::size_t files = filesInScratch();
        again.setInt("played", 1);
        if (filesInScratch() > files + 1) { // the backup may appear, nothing else
            std::abort();
        }
        const std::string folder = gale::fuzz::scratchFolder();
        if (gale::fuzz::readScratchFile("secure") != gale::fuzz::readScratchFile("secure.bak")) {
            std::abort(); // a save that left only one file holding it
        }
        gale::fuzz::writeScratchFile("secure", data, 1);
        SecureStore third(folder, key, clock);
        if (third.getInt("coins", -1) != coins || third.getInt("played", -1) != 1) {
            std::abort(); // a save lost with one damaged file
        }
    }
    return 0;
}
