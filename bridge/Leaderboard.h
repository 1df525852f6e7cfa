// Leaderboard - the local stand-in for the device's leaderboard service: the reported scores kept in
// "<writable>/leaderboard.json", newest last, at most kMaxEntries, rewritten atomically one entry a
// line. An entry that cannot be read costs only itself, wherever the damage is (a bracket, brace or
// quote left open, a comma missing, text that is not UTF-8): the others are read and kept when the
// next score is written, the damaged file then copied aside first. A file that is not a board at all
// (not a JSON array, or over kMaxFileBytes) counts as an empty board and is moved aside, so the next
// score is still written. A file kept aside takes the first free name of "<path>.bad", "<path>.bad.1",
// ...: none overwrites an earlier one. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gale::bridge {

struct LeaderboardEntry {
    std::string board;      // the leaderboard's identifier
    std::int64_t score = 0;
    std::string player;     // the local player's name
    std::int64_t time = 0;  // seconds since the epoch
};

class Leaderboard {
public:
    static constexpr std::size_t kMaxEntries = 1000;
    /// A larger file is not read: no board of kMaxEntries entries comes near it.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    explicit Leaderboard(std::string path) : _path(std::move(path)) {}

    /// What a read left out of a board it could otherwise read.
    struct Damage {
        std::size_t skipped = 0;      // entries that cannot be read
        std::size_t firstSkipped = 0; // the index (from 0) in the file's list of the first of them
        bool stray = false;           // text that belongs to no entry: a comma or bracket too many or missing
        bool torn = false;            // the list is cut short
        bool any() const { return skipped != 0 || stray || torn; }
    };

    /// Appends a score to the entries that can be read and rewrites the file; false when it cannot be
    /// written (logged). Text of the new entry that is not UTF-8 is written as U+FFFD.
    bool report(const LeaderboardEntry& entry);
    /// The entries on disk that can be read, oldest first; empty when the file is missing or not a
    /// board. What was skipped is logged in one line.
    std::vector<LeaderboardEntry> entries() const;
    /// The entries of one board with a time on the same local day as `now`, best first.
    std::vector<LeaderboardEntry> today(const std::string& board, std::int64_t now) const;

    /// Reads a board's text: a JSON array of entries, each an object with a text "board", an integer
    /// "score", a text "player" and an integer "time", the texts UTF-8. Each element is read alone, so
    /// one that is not such an entry (a number past 64 bits, a lone surrogate) is skipped and counted in
    /// `damage`. Where the list stops being JSON (a bracket, brace or quote left open) the reading takes
    /// up again at the next entry start, a '{' after a comma, a '}' or a line break, so the whole
    /// entries after the damage are read too; a comma missing between two entries costs neither. A list
    /// cut short keeps its whole elements before the cut. False, with `out` empty, when the text is not
    /// an array or is larger than kMaxFileBytes. Entries beyond the newest kMaxEntries are dropped.
    static bool parse(const std::string& text, std::vector<LeaderboardEntry>& out, Damage* damage = nullptr);

    const std::string& path() const { return _path; }

private:
    /// The entries on disk that can be read. A file that is not a board is moved aside; a damaged one
    /// is copied aside (each logged).
    std::vector<LeaderboardEntry> load();

    std::string _path;
};

} // namespace gale::bridge
