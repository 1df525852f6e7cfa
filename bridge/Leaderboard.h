// Leaderboard - the local stand-in for the device's leaderboard service: the reported scores kept in
// "<writable>/leaderboard.json", newest last, at most kMaxEntries, rewritten atomically. A file that
// cannot be read as a board (truncated, of the wrong type, too large) counts as an empty board and is
// moved aside, so the next score is still written; one over kMaxFileBytes is moved aside unread. Main
// thread only.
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

    /// Appends a score and rewrites the file; false when it cannot be written (logged).
    bool report(const LeaderboardEntry& entry);
    /// The entries on disk, oldest first; empty when the file is missing or broken.
    std::vector<LeaderboardEntry> entries() const;
    /// The entries of one board with a time on the same local day as `now`, best first.
    std::vector<LeaderboardEntry> today(const std::string& board, std::int64_t now) const;

    /// Reads a board's text. False when it is not a JSON array of entries (each an object with a text
    /// "board", an integer "score", a text "player" and an integer "time") or larger than kMaxFileBytes;
    /// `out` is then empty. Entries beyond the newest kMaxEntries are dropped.
    static bool parse(const std::string& text, std::vector<LeaderboardEntry>& out);

    const std::string& path() const { return _path; }

private:
    /// The entries on disk; a broken file is moved aside to "<path>.bad" (logged).
    std::vector<LeaderboardEntry> load();

    std::string _path;
};

} // namespace gale::bridge
