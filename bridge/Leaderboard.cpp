#include "bridge/Leaderboard.h"

#include "core/ConvertUTF.h"
#include "core/FileIO.h"
#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace gale::bridge {

namespace {

bool entryFrom(const Json::Value& item, LeaderboardEntry& entry) {
    if (!item.isObject() || !item["board"].isString() || !item["score"].isInt64() || !item["player"].isString() ||
        !item["time"].isInt64()) {
        return false;
    }
    entry.board = item["board"].asString();
    entry.score = item["score"].asInt64();
    entry.player = item["player"].asString();
    entry.time = item["time"].asInt64();
    // Text that is not UTF-8 is damage: such an entry is skipped like any other that cannot be read.
    return isUTF8(entry.board) && isUTF8(entry.player);
}

bool sameLocalDay(std::int64_t a, std::int64_t b) {
    const std::time_t ta = static_cast<std::time_t>(a);
    const std::time_t tb = static_cast<std::time_t>(b);
    std::tm da{};
    std::tm db{};
    if (!localtime_r(&ta, &da) || !localtime_r(&tb, &db)) {
        return false;
    }
    return da.tm_year == db.tm_year && da.tm_yday == db.tm_yday;
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the flat JSON object that starts at `pos` (a '{') ends: an object whose members are all
// strings, numbers or literals, as every entry is, in RFC 8259's grammar, strictly. An object holding
// an object or an array is no entry, and taking none keeps a damaged entry's open bracket from
// swallowing the lines after it. Strings cannot hold a line break, so an object that goes on past one
// never takes in a line that starts with '{' or '['. It only finds the object's extent; the object is
// read by JsonCpp.
class ObjectScanner {
public:
    explicit ObjectScanner(std::string_view text) : _text(text) {}

    /// The end of the object at `pos`, or npos when none is whole there; `stop` is where the scan
    /// stopped either way.
    std::size_t endOfObject(std::size_t pos, std::size_t& stop) const {
        const bool whole = object(pos);
        stop = pos;
        return whole ? pos : std::string_view::npos;
    }

private:
    bool at(std::size_t pos, char c) const { return pos < _text.size() && _text[pos] == c; }

    void skipSpace(std::size_t& pos) const {
        while (pos < _text.size() && isJsonSpace(_text[pos])) {
            ++pos;
        }
    }

    bool object(std::size_t& pos) const {
        ++pos; // '{'
        skipSpace(pos);
        if (at(pos, '}')) {
            ++pos;
            return true;
        }
        for (;;) {
            if (!at(pos, '"') || !string(pos)) {
                return false;
            }
            skipSpace(pos);
            if (!at(pos, ':')) {
                return false;
            }
            ++pos;
            skipSpace(pos);
            if (!scalar(pos)) {
                return false;
            }
            skipSpace(pos);
            if (at(pos, '}')) {
                ++pos;
                return true;
            }
            if (!at(pos, ',')) {
                return false;
            }
            ++pos;
            skipSpace(pos);
        }
    }

    bool scalar(std::size_t& pos) const {
        if (pos >= _text.size()) {
            return false;
        }
        switch (_text[pos]) {
        case '"':
            return string(pos);
        case 't':
            return literal(pos, "true");
        case 'f':
            return literal(pos, "false");
        case 'n':
            return literal(pos, "null");
        default:
            return number(pos);
        }
    }

    // Control characters must be escaped; the bytes of other characters are not judged here.
    bool string(std::size_t& pos) const {
        ++pos; // '"'
        while (pos < _text.size()) {
            const char c = _text[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            ++pos;
            if (c != '\\') {
                continue;
            }
            if (pos >= _text.size()) {
                return false;
            }
            const char escape = _text[pos];
            if (escape == 'u') {
                ++pos;
                for (int i = 0; i < 4; ++i, ++pos) {
                    if (pos >= _text.size() || !std::isxdigit(static_cast<unsigned char>(_text[pos]))) {
                        return false;
                    }
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) != std::string_view::npos) {
                ++pos;
            } else {
                return false;
            }
        }
        return false;
    }

    bool literal(std::size_t& pos, std::string_view word) const {
        if (_text.substr(pos, word.size()) != word) {
            return false;
        }
        pos += word.size();
        return true;
    }

    bool digits(std::size_t& pos) const {
        const std::size_t start = pos;
        while (pos < _text.size() && _text[pos] >= '0' && _text[pos] <= '9') {
            ++pos;
        }
        return pos > start;
    }

    bool number(std::size_t& pos) const {
        if (at(pos, '-')) {
            ++pos;
        }
        if (at(pos, '0')) {
            ++pos;
        } else if (!digits(pos)) {
            return false;
        }
        if (at(pos, '.')) {
            ++pos;
            if (!digits(pos)) {
                return false;
            }
        }
        if (at(pos, 'e') || at(pos, 'E')) {
            ++pos;
            if (at(pos, '+') || at(pos, '-')) {
                ++pos;
            }
            if (!digits(pos)) {
                return false;
            }
        }
        return true;
    }

    std::string_view _text;
};

// Whether a stretch of text holds a member: a quoted name then ':'. A ':' after other text (a word, an
// entry's closing brace) is none.
bool holdsMember(std::string_view stretch) {
    for (std::size_t at = stretch.find(':'); at != std::string_view::npos; at = stretch.find(':', at + 1)) {
        std::size_t before = at;
        while (before > 0 && isJsonSpace(stretch[before - 1])) {
            --before;
        }
        if (before > 0 && stretch[before - 1] == '"' && (before < 2 || stretch[before - 2] != '\\')) {
            return true;
        }
    }
    return false;
}

// About how many entries a stretch of text that is no whole entry held, where the layout does not tell:
// none when it holds no member, so that brackets, commas and stray bytes cost nothing; else as many as
// the key named most often in it, at least one. A damaged entry counts one while its strings keep their
// escapes, and two entries run together count two; a name whose escapes were damaged can count more.
std::size_t entriesIn(std::string_view stretch) {
    if (!holdsMember(stretch)) {
        return 0;
    }
    std::size_t most = 1;
    for (const std::string_view key : {"\"board\"", "\"player\"", "\"score\"", "\"time\""}) {
        std::size_t count = 0;
        for (std::size_t at = stretch.find(key); at != std::string_view::npos; at = stretch.find(key, at + 1)) {
            std::size_t after = at + key.size();
            while (after < stretch.size() && isJsonSpace(stretch[after])) {
                ++after;
            }
            const bool escaped = at > 0 && stretch[at - 1] == '\\';
            count += !escaped && after < stretch.size() && stretch[after] == ':' ? 1 : 0;
        }
        most = std::max(most, count);
    }
    return most;
}

// The text without white space.
std::string withoutSpace(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!isJsonSpace(c)) {
            out += c;
        }
    }
    return out;
}

// Whether the text is laid out as report writes it, one entry a line: its first line is "[" alone, and
// each whole entry (from `spans`, in order) stands within one line with no other whole entry on it.
// Only then does every line of the list stand for one entry.
bool oneEntryALine(std::string_view body, const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    const std::size_t firstBreak = body.find('\n');
    if (firstBreak == std::string_view::npos || withoutSpace(body.substr(0, firstBreak)) != "[") {
        return false;
    }
    std::size_t previousEnd = firstBreak;
    for (const auto& [start, end] : spans) {
        if (body.substr(previousEnd, start - previousEnd).find('\n') == std::string_view::npos ||
            body.substr(start, end - start).find('\n') != std::string_view::npos) {
            return false;
        }
        previousEnd = end;
    }
    return true;
}

// In a file one entry a line, how many entries the text between two whole entries (or before the first,
// `first`, or after the last, `last`) lost: one for each line of its own that holds other text than the
// list's punctuation. Its first line goes on from the entry before it and its last line into the entry
// after it, unless the file's first or last line. `rest` gets the other text, without white space.
std::size_t linesLost(std::string_view stretch, bool first, bool last, std::string& rest) {
    std::size_t lost = 0;
    for (std::size_t from = 0, line = 0;; ++line) {
        const std::size_t end = stretch.find('\n', from);
        const std::string text =
            withoutSpace(stretch.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        const bool ownLine = (line != 0 || first) && (end != std::string_view::npos || last);
        if (ownLine && text.find_first_not_of("[],") != std::string::npos) {
            ++lost;
        } else {
            rest += text;
        }
        if (end == std::string_view::npos) {
            return lost;
        }
        from = end + 1;
    }
}

// "2 entries that cannot be read skipped (the first at index 5); the list is cut short ...".
std::string describe(const Leaderboard::Damage& damage) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (damage.skipped != 0) {
        add((damage.estimated ? "about " : "") + std::to_string(damage.skipped) +
            (damage.skipped == 1 ? " entry" : " entries") + " that cannot be read skipped (the first at index " +
            std::to_string(damage.firstSkipped) + ")");
    }
    if (damage.stray) {
        add("text that belongs to no entry passed over (a bracket, comma or other text too many or missing)");
    }
    if (damage.torn) {
        add("the list is cut short");
    }
    return text;
}

} // namespace

bool Leaderboard::parse(const std::string& text, std::vector<LeaderboardEntry>& out, Damage* damage) {
    out.clear();
    Damage found;
    if (damage != nullptr) {
        *damage = found;
    }
    if (text.size() > kMaxFileBytes) {
        return false;
    }
    std::string_view body = text;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (body.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        body.remove_prefix(kByteOrderMark.size());
    }

    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    // Two damaged entries run together repeat their members: no entry.
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The objects handed in are one level deep (ObjectScanner), far within JsonCpp's nesting limit.
    const auto read = [&reader](std::string_view object, LeaderboardEntry& entry) {
        Json::Value item;
        std::string errors;
        return reader->parse(object.data(), object.data() + object.size(), &item, &errors) && entryFrom(item, entry);
    };

    // Every whole entry is taken wherever it stands: each '{' is tried in turn, past the entries found.
    // What lies between them should be the list's punctuation; anything else there is damage, judged
    // below. A scan that fails is tried again from each '{' it passed, in case damage to a quote made
    // it read an entry as a string; past a budget of a few scans of the text, the next try starts where
    // the last one failed, so a crafted file still reads in linear time.
    const ObjectScanner objects(body);
    std::vector<LeaderboardEntry> entries;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // each entry's [start, end) in body
    std::size_t budget = 8 * body.size() + 4096;
    for (std::size_t pos = body.find('{'); pos != std::string_view::npos; pos = body.find('{', pos)) {
        std::size_t stop = pos;
        const std::size_t end = objects.endOfObject(pos, stop);
        const std::size_t cost = stop - pos;
        budget -= std::min(budget, cost);
        LeaderboardEntry entry;
        if (end == std::string_view::npos) {
            pos = budget == 0 ? std::max(stop, pos + 1) : pos + 1;
        } else if (read(body.substr(pos, end - pos), entry)) {
            entries.push_back(std::move(entry));
            spans.emplace_back(pos, end);
            pos = end;
        } else {
            pos = end; // a whole object that is no entry: damage, counted with the text around it
        }
    }

    // The text between the entries: "[" before the first, "," between two, "]" after the last, with
    // white space anywhere. In a file one entry a line, as report writes it (oneEntryALine), each line
    // there that holds neither a whole entry nor only the list's punctuation stood for one entry, lost;
    // other text beside a whole entry, or past the list's closing bracket, is stray. Elsewhere the lines
    // tell nothing: a stretch that is not the punctuation held about as many entries as its members tell
    // (entriesIn), and one that held none is stray text.
    const auto gap = [&body, &spans](std::size_t i) {
        const std::size_t from = i == 0 ? 0 : spans[i - 1].second;
        const std::size_t to = i == spans.size() ? body.size() : spans[i].first;
        return body.substr(from, to - from);
    };
    if (entries.empty()) {
        // A file that holds no entry at all is no board, but for the empty list.
        return withoutSpace(body) == "[]";
    }
    const bool byLine = oneEntryALine(body, spans);
    found.estimated = !byLine;
    std::size_t index = 0; // counts every entry of the list, those lost among them
    const auto lose = [&found, &index](std::size_t lost) {
        found.firstSkipped = found.skipped == 0 && lost != 0 ? index : found.firstSkipped;
        found.skipped += lost;
        index += lost;
    };
    for (std::size_t i = 0; i <= spans.size(); ++i) {
        const bool last = i == spans.size();
        std::string_view stretch = gap(i);
        std::string_view past; // past the list's closing bracket
        if (last) {
            // A list cut short has no closing bracket, maybe a comma or the start of an entry before the cut.
            const std::size_t close = stretch.rfind(']');
            found.torn = close == std::string_view::npos;
            if (byLine && !found.torn) {
                past = stretch.substr(close + 1);
                stretch = stretch.substr(0, close + 1);
            }
        }
        const std::string expected = i == 0 ? "[" : !last ? "," : found.torn ? "" : "]";
        std::string punctuation;
        std::size_t lost = 0;
        if (byLine) {
            lost = linesLost(stretch, i == 0, last, punctuation);
            // A lost last entry took its comma with it, or left it on the line before.
            if (last && lost != 0 && !punctuation.empty() && punctuation.front() == ',') {
                punctuation.erase(0, 1);
            }
        } else {
            punctuation = withoutSpace(stretch);
        }
        if (last && found.torn && !punctuation.empty() && punctuation.back() == ',') {
            punctuation.pop_back();
        }
        if (byLine) {
            found.stray = found.stray || punctuation != expected || !withoutSpace(past).empty();
        } else if (punctuation != expected) {
            lost = entriesIn(stretch);
            found.stray = found.stray || lost == 0;
        }
        lose(lost);
        index += last ? 0 : 1;
    }
    if (entries.size() > kMaxEntries) {
        entries.erase(entries.begin(), entries.end() - kMaxEntries);
    }
    out = std::move(entries);
    if (damage != nullptr) {
        *damage = found;
    }
    return true;
}

std::vector<LeaderboardEntry> Leaderboard::entries() const {
    std::vector<LeaderboardEntry> out;
    std::string text;
    Damage damage;
    if (readSmallFile(_path, kMaxFileBytes, text) && parse(text, out, &damage) && damage.any()) {
        log("Leaderboard: %s: %s", _path.c_str(), describe(damage).c_str());
    }
    return out;
}

bool Leaderboard::load(std::vector<LeaderboardEntry>& out) {
    out.clear();
    std::string text;
    if (!readSmallFile(_path, kMaxFileBytes, text)) {
        // Missing, or too large and moved aside. One still in place could not be read or moved aside.
        struct stat info {};
        if (::lstat(_path.c_str(), &info) == 0) {
            log("Leaderboard: %s cannot be read or kept aside; it stays as it is", _path.c_str());
            return false;
        }
        return true;
    }
    // The file as it was is replaced only once a copy of it stays in the folder.
    Damage damage;
    if (!parse(text, out, &damage)) {
        bool madeRoom = false;
        const std::string aside = setFileAside(_path, &madeRoom);
        if (aside.empty()) {
            log("Leaderboard: %s holds no entry that can be read and cannot be moved aside; it stays as it is",
                _path.c_str());
            return false;
        }
        log("Leaderboard: %s holds no entry that can be read; moved aside to %s%s", _path.c_str(), aside.c_str(),
            madeRoom ? kAsideMadeRoomNote : "");
        return true;
    }
    if (damage.any()) {
        bool madeRoom = false;
        const std::string aside = keepCopyAside(_path, &madeRoom);
        if (aside.empty()) {
            log("Leaderboard: %s: %s; the file as it was cannot be kept aside, so it stays as it is", _path.c_str(),
                describe(damage).c_str());
            return false;
        }
        log("Leaderboard: %s: %s; the file as it was is kept as %s%s", _path.c_str(), describe(damage).c_str(),
            aside.c_str(), madeRoom ? kAsideMadeRoomNote : "");
    }
    return true;
}

bool Leaderboard::report(const LeaderboardEntry& entry) {
    std::vector<LeaderboardEntry> all;
    if (!load(all)) {
        return false;
    }
    // The entries read are UTF-8 already; the new one is mended, so the file stays UTF-8.
    all.push_back({mendedUTF8(entry.board), entry.score, mendedUTF8(entry.player), entry.time});
    if (all.size() > kMaxEntries) {
        all.erase(all.begin(), all.end() - kMaxEntries);
    }
    // One entry a line, so that damage to one stays on its line.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream file;
    file << "[\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const LeaderboardEntry& e = all[i];
        Json::Value item(Json::objectValue);
        item["board"] = e.board;
        item["score"] = Json::Int64(e.score);
        item["player"] = e.player;
        item["time"] = Json::Int64(e.time);
        writer->write(item, &file);
        file << (i + 1 < all.size() ? ",\n" : "\n");
    }
    file << "]\n";
    return writeFileAtomically(_path, file.str());
}

std::vector<LeaderboardEntry> Leaderboard::today(const std::string& board, std::int64_t now) const {
    std::vector<LeaderboardEntry> out;
    for (LeaderboardEntry& entry : entries()) {
        if (entry.board == board && sameLocalDay(entry.time, now)) {
            out.push_back(std::move(entry));
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    return out;
}

} // namespace gale::bridge
