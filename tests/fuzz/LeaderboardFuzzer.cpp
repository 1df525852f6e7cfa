// The leaderboard file: the input is read as a board; a board that reads is written back with one more
// score and must read back with that score last, while a file that does not read leaves an empty board.
#include "bridge/Leaderboard.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<gale::bridge::LeaderboardEntry> entries;
    const bool read = gale::bridge::Leaderboard::parse(text, entries);
    if (!read && !entries.empty()) {
        std::abort();
    }
    if (entries.size() > gale::bridge::Leaderboard::kMaxEntries) {
        std::abort();
    }
    gale::fuzz::clearScratchFolder();
    gale::bridge::Leaderboard board(gale::fuzz::writeScratchFile("leaderboard.json", data, size));
    gale::bridge::LeaderboardEntry entry{"zvk.weekly", 12, "fuzz", 1700000000};
    if (!board.report(entry)) {
        return 0;
    }
    const std::vector<gale::bridge::LeaderboardEntry> after = board.entries();
    if (after.empty() || after.back().score != 12 || after.back().player != "fuzz") {
        std::abort();
    }
    return 0;
}
