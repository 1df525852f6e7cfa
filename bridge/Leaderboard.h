// Leaderboard - the local stand-in for the device's leaderboard service: the reported scores kept in
// "<writable>/leaderboard.json", newest last, at most kMaxEntries, rewritten atomically one entry a
// line. Every whole entry is read wherever it stands in the file, whatever stands around it (an entry
// left open, a bracket or comma too many or missing, stray bytes, a damaged opening): damage costs
// only the entries it damages, and the rest are kept when the next score is written. The file as it
// was is replaced only once its bytes stay in the folder: a damaged one is copied aside first, one
// holding no entry at all (or over kMaxFileBytes) is moved aside and counts as an empty board. Files
// kept aside take names of the series "<path>.bad", "<path>.bad.1", ... (gale::keepCopyAside). Main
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

    /// What a read left out of a board it could otherwise read.
    struct Damage {
        std::size_t skipped = 0;      // entries that cannot be read
        std::size_t firstSkipped = 0; // the index (from 0) in the file's list of the first of them
        bool estimated = false;       // the file is not one entry a line: skipped and firstSkipped are guesses
        bool stray = false;           // text that belongs to no entry: a bracket, comma or bytes too many or missing
        bool torn = false;            // the list is cut short
        bool any() const { return skipped != 0 || stray || torn; }
    };

    /// Appends a score to the entries that can be read and rewrites the file; false when it cannot be
    /// written, or when the file on disk cannot be kept aside and so stays as it is (logged). Text of
    /// the new entry that is not UTF-8 is mended as gale::mendedUTF8 does.
    bool report(const LeaderboardEntry& entry);
    /// The entries on disk that can be read, oldest first; empty when the file is missing or not a
    /// board. What was skipped is logged in one line, the count said to be "about" so many where the
    /// layout does not tell (see parse).
    std::vector<LeaderboardEntry> entries() const;
    /// The entries of one board with a time on the same local day as `now`, best first.
    std::vector<LeaderboardEntry> today(const std::string& board, std::int64_t now) const;

    /// Reads a board's text: a JSON array of entries, each an object with a text "board", an integer
    /// "score", a text "player" and an integer "time", the texts UTF-8. Every whole object of strings,
    /// numbers and literals that is such an entry is taken, wherever it stands; the text between them
    /// should be the list's punctuation. What other text there lost is counted in `damage` by the
    /// file's layout. One entry a line, as report writes it (the first line is "[" alone and every whole
    /// entry stands within a line with no other whole entry on it): each line holding neither a whole
    /// entry nor only brackets and commas is one entry lost, at the index it held in the list; text
    /// beside a whole entry on its line, or past the list's closing bracket (the last ']'), costs
    /// nothing and is noted as stray. Any other layout tells no lines apart (`estimated`): text that
    /// holds members (a quoted name then ':') counts about as many entries as the key it names most
    /// often, and other text (a bracket, comma or bytes too many or missing) is stray. A missing
    /// closing bracket is noted as the list cut short. False, with `out` empty, when the text holds no
    /// entry (but for the empty list) or is larger than kMaxFileBytes. Entries beyond the newest
    /// kMaxEntries are dropped.
    static bool parse(const std::string& text, std::vector<LeaderboardEntry>& out, Damage* damage = nullptr);

    const std::string& path() const { return _path; }

private:
    /// The entries on disk that can be read, in `out`. A file that is not a board is moved aside; a
    /// damaged one is copied aside (each logged). False when the file must stay as it is: it cannot
    /// be read or kept aside.
    bool load(std::vector<LeaderboardEntry>& out);

    std::string _path;
};

} // namespace gale::bridge
