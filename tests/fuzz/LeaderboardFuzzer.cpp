// The leaderboard file: the input is read as a board; a board that reads is written back with one more
// score and must read back as every entry it held (up to the cap) with that score last, from a file
// that is UTF-8 and has no damage at all, while a file that does not read leaves an empty board.
#include "bridge/Leaderboard.h"

#include "FuzzSupport.h"

#include "core/ConvertUTF.h"
#include "core/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool same(const gale::bridge::LeaderboardEntry& a, const gale::bridge::LeaderboardEntry& b) {
    return a.board == b.board && a.score == b.score && a.player == b.player && a.time == b.time;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using gale::bridge::Leaderboard;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<gale::bridge::LeaderboardEntry> entries;
    Leaderboard::Damage damage;
    const bool read = Leaderboard::parse(text, entries, &damage);
    if (!read && (!entries.empty() || damage.any())) {
        std::abort();
    }
    if (entries.size() > Leaderboard::kMaxEntries || (damage.skipped == 0 && damage.firstSkipped != 0)) {
        std::abort();
    }
    gale::fuzz::clearScratchFolder();
    Leaderboard board(gale::fuzz::writeScratchFile("leaderboard.json", data, size));
    const gale::bridge::LeaderboardEntry entry{"zvk.weekly", 12, "fuzz", 1700000000};
    if (!board.report(entry)) {
        return 0;
    }
    // What was read is kept: the newest entries, then the new one.
    entries.push_back(entry);
    if (entries.size() > Leaderboard::kMaxEntries) {
        entries.erase(entries.begin());
    }
    std::string written;
    std::vector<gale::bridge::LeaderboardEntry> after;
    if (!gale::readWholeFile(board.path(), written) || !Leaderboard::parse(written, after, &damage) || damage.any()) {
        std::abort();
    }
    const auto* cursor = reinterpret_cast<const std::uint8_t*>(written.data());
    if (!gale::isLegalUTF8String(&cursor, cursor + written.size())) {
        std::abort();
    }
    if (after.size() != entries.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!same(after[i], entries[i])) {
            std::abort();
        }
    }
    return 0;
}
