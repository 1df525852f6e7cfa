// The leaderboard file: the input is read as a board; a board that reads is written back with one more
// score and must read back as every entry it held (up to the cap) with that score last, from a file
// that is UTF-8 and has no damage at all, while a file that does not read leaves an empty board.
// The input also stands in for one line of a board as the game writes it, one entry a line: whatever
// bytes that line holds, every other entry is read, in order; and where it stays one line holding at
// most one whole entry, the count of entries lost is exact: one, at that line's index, when it holds no
// whole entry and more than the list's punctuation, else none.
#include "bridge/Leaderboard.h"

#include "FuzzSupport.h"

#include "core/ConvertUTF.h"
#include "core/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool same(const gale::bridge::LeaderboardEntry& a, const gale::bridge::LeaderboardEntry& b) {
    return a.board == b.board && a.score == b.score && a.player == b.player && a.time == b.time;
}

// A board as the game writes it, with names holding what ends strings, entries and lists.
const gale::bridge::LeaderboardEntry kBoard[] = {
    {"zvk.weekly", 1, "ada", 1700000000},
    {"zvk.weekly", 2, "a \"],[{\\ b", 1700000001},
    {"zvk.weekly", 3, "\xE6\x9D\x8E\xE9\x9B\xB7", 1700000002},
    {"other", 4, ",{\"board\":1}", 1700000003},
    {"zvk.weekly", 5, "", -1},
};

// The board with entry `damaged`'s line replaced by `line`: every other entry must still be read.
void checkOneLineDamaged(const std::string& line) {
    static const std::vector<std::string> lines = [] {
        gale::fuzz::clearScratchFolder();
        gale::bridge::Leaderboard board(gale::fuzz::scratchFolder() + "board.json");
        for (const auto& entry : kBoard) {
            board.report(entry);
        }
        std::string text;
        gale::readWholeFile(board.path(), text);
        std::vector<std::string> split;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            split.push_back(text.substr(start, end - start + 1));
            start = end + 1;
        }
        return split;
    }();
    constexpr std::size_t kEntries = std::size(kBoard);
    if (lines.size() != kEntries + 2) { // "[", the entries, "]"
        std::abort();
    }
    const std::size_t damaged = line.size() % kEntries;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += i == damaged + 1 ? line + "\n" : lines[i];
    }
    std::vector<gale::bridge::LeaderboardEntry> read;
    if (text.size() > gale::bridge::Leaderboard::kMaxFileBytes) {
        return;
    }
    gale::bridge::Leaderboard::Damage damage;
    if (!gale::bridge::Leaderboard::parse(text, read, &damage)) {
        std::abort();
    }
    std::size_t next = 0; // the others, in order, among what was read
    for (const auto& entry : read) {
        next += next == damaged ? 1 : 0;
        next += next < kEntries && same(entry, kBoard[next]) ? 1 : 0;
    }
    next += next == damaged ? 1 : 0;
    if (next != kEntries) {
        std::abort();
    }
    // Every other line's entry was read, so the rest were whole entries on the damaged line. A line break
    // in it makes more lines, and two entries on a line leave the layout telling nothing.
    const std::size_t onLine = read.size() - (kEntries - 1);
    if (line.find('\n') != std::string::npos || onLine > 1) {
        return;
    }
    const bool punctuation = line.find_first_not_of("[], \t\r") == std::string::npos;
    const std::size_t lost = onLine == 0 && !punctuation ? 1 : 0;
    if (damage.estimated || damage.skipped != lost || damage.firstSkipped != (lost != 0 ? damaged : 0)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using gale::bridge::Leaderboard;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkOneLineDamaged(text);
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
    if (!gale::isUTF8(written)) {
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
