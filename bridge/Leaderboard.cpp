#include "bridge/Leaderboard.h"

#include "core/ConvertUTF.h"
#include "core/FileIO.h"
#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

namespace gale::bridge {

namespace {

bool isUTF8(const std::string& text) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(text.data());
    return isLegalUTF8String(&start, start + text.size());
}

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

void skipJsonSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isJsonSpace(text[pos])) {
        ++pos;
    }
}

// An entry is one level deep; a value nested deeper is no entry and is not followed further.
constexpr int kMaxDepth = 16;

// Where the JSON value that starts at `pos` ends, or npos when no whole value starts there: RFC 8259's
// grammar, strictly (no comments, no trailing commas), at most kMaxDepth levels deep. It only finds the
// value's extent; the value is read by JsonCpp.
class ValueScanner {
public:
    explicit ValueScanner(std::string_view text) : _text(text) {}

    std::size_t endOfValue(std::size_t pos) const {
        std::size_t end = pos;
        return value(end, 0) ? end : std::string_view::npos;
    }

private:
    bool at(std::size_t pos, char c) const { return pos < _text.size() && _text[pos] == c; }

    void skipSpace(std::size_t& pos) const { skipJsonSpace(_text, pos); }

    bool value(std::size_t& pos, int depth) const {
        if (pos >= _text.size()) {
            return false;
        }
        switch (_text[pos]) {
        case '{':
            return depth < kMaxDepth && container(pos, depth + 1, '}');
        case '[':
            return depth < kMaxDepth && container(pos, depth + 1, ']');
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

    // An object's members or an array's elements, up to `close`: '}' for an object, whose members
    // each stand behind a key, ']' for an array.
    bool container(std::size_t& pos, int depth, char close) const {
        ++pos; // '{' or '['
        skipSpace(pos);
        if (at(pos, close)) {
            ++pos;
            return true;
        }
        for (;;) {
            if (close == '}') {
                if (!at(pos, '"') || !string(pos)) {
                    return false;
                }
                skipSpace(pos);
                if (!at(pos, ':')) {
                    return false;
                }
                ++pos;
                skipSpace(pos);
            }
            if (!value(pos, depth)) {
                return false;
            }
            skipSpace(pos);
            if (at(pos, close)) {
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

    // Control characters must be escaped; the bytes of other characters are not judged here.
    bool string(std::size_t& pos) const {
        ++pos; // '"'
        while (pos < _text.size()) {
            const char c = _text[pos++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                continue;
            }
            if (pos >= _text.size()) {
                return false;
            }
            const char escape = _text[pos++];
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i, ++pos) {
                    if (pos >= _text.size() || !std::isxdigit(static_cast<unsigned char>(_text[pos]))) {
                        return false;
                    }
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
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

// The elements of a board's list, found without reading them, so that each is read alone and one that
// cannot be read costs no other. The list is walked as JSON; where it stops being JSON (a bracket,
// brace or quote left open, text that belongs to no entry), the walk takes up again at the next entry
// start: a '{' after a comma, a '}' or a line break, from which a whole value follows.
// The entries the game writes stand one a line, so damage stays on its line.
class ListScanner {
public:
    struct Result {
        std::vector<std::string_view> elements; // the whole values, in order
        std::vector<std::size_t> lost;          // for each element, the entries lost before it
        std::size_t lostAtEnd = 0;              // entries lost after the last element
        // Text between or after the entries that belongs to none: a comma or bracket too many or missing.
        bool stray = false;
        bool closed = false; // the list's closing bracket was found
    };

    explicit ListScanner(std::string_view text) : _text(text), _values(text) {
        const std::size_t last = text.find_last_not_of(" \t\n\r");
        _closingBracket = last != std::string_view::npos && text[last] == ']' ? last : std::string_view::npos;
    }

    // False when the text does not start as a list.
    bool scan(Result& out) {
        out = Result{};
        std::size_t pos = 0;
        skipSpace(pos);
        if (pos == _text.size() || _text[pos] != '[') {
            return false;
        }
        ++pos;
        std::size_t lost = 0;
        bool expectElement = true; // after '[' or a comma; otherwise after an element
        for (;;) {
            skipSpace(pos);
            if (pos == _text.size()) {
                break; // cut short
            }
            const char c = _text[pos];
            if (c == ']') {
                out.closed = true;
                if (pos == _closingBracket) {
                    out.stray = out.stray || (expectElement && !out.elements.empty()); // "[..., ]"
                    break;
                }
                out.stray = true; // a bracket too many, or text after the list: entries after it are still read
                pos = resync(pos + 1, false, lost);
                expectElement = true;
                continue;
            }
            if (c == ',') {
                out.stray = out.stray || expectElement; // "[," or ",,"
                ++pos;
                expectElement = true;
                continue;
            }
            if (!expectElement && c != '{') {
                out.stray = true; // after an element, neither a comma nor the end
                pos = resync(pos, false, lost);
                expectElement = true;
                continue;
            }
            out.stray = out.stray || !expectElement; // two elements with no comma between them
            const std::size_t end = _values.endOfValue(pos);
            if (end == std::string_view::npos) {
                pos = resync(pos, true, lost); // an element that is no whole value
                expectElement = true;
                continue;
            }
            out.elements.push_back(_text.substr(pos, end - pos));
            out.lost.push_back(std::exchange(lost, 0));
            pos = end;
            expectElement = false;
        }
        out.lostAtEnd = lost;
        return true;
    }

private:
    void skipSpace(std::size_t& pos) const { skipJsonSpace(_text, pos); }

    // Whether an entry may start at pos: a '{' after a comma, a '}' or a line break. (One after '[' is
    // taken to be nested in an entry: the list's own first entry is where the walk begins.)
    bool isEntryStart(std::size_t pos) const {
        if (_text[pos] != '{') {
            return false;
        }
        while (pos > 0) {
            const char before = _text[--pos];
            if (before == '\n' || before == '\r' || before == ',' || before == '}') {
                return true;
            }
            if (!isJsonSpace(before)) {
                return false;
            }
        }
        return false;
    }

    // The next entry start after `from` from which a whole value follows, else the bracket that ends
    // the text, else the end of the text. The entry starts passed on the way are entries lost, with the
    // one at `from` when `atElement` (whatever stands there was meant as an entry).
    std::size_t resync(std::size_t from, bool atElement, std::size_t& lost) const {
        lost += atElement ? 1 : 0;
        for (std::size_t pos = from + (atElement ? 1 : 0); pos < _text.size(); ++pos) {
            if (pos == _closingBracket) {
                return pos;
            }
            if (!isEntryStart(pos)) {
                continue;
            }
            if (_values.endOfValue(pos) != std::string_view::npos) {
                return pos;
            }
            ++lost;
        }
        return _text.size();
    }

    std::string_view _text;
    ValueScanner _values;
    std::size_t _closingBracket; // the ']' that ends the text (but for white space), or npos
};

// "2 entries that cannot be read skipped (the first at index 5); the list is cut short ...".
std::string describe(const Leaderboard::Damage& damage) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (damage.skipped != 0) {
        add(std::to_string(damage.skipped) + (damage.skipped == 1 ? " entry" : " entries") +
            " that cannot be read skipped (the first at index " + std::to_string(damage.firstSkipped) + ")");
    }
    if (damage.stray) {
        add("text that belongs to no entry passed over (a comma or bracket too many or missing)");
    }
    if (damage.torn) {
        add("the list is cut short");
    }
    return text;
}

// Text that is not UTF-8 is replaced with U+FFFD a sequence at a time, so the file stays UTF-8.
std::string mendedUTF8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t codePoint = 0;
        const int length = decodeUTF8Sequence(p, end, codePoint);
        if (length > 0) {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
            p += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++p;
        }
    }
    return out;
}

} // namespace

bool Leaderboard::parse(const std::string& text, std::vector<LeaderboardEntry>& out, Damage* damage) {
    out.clear();
    Damage found;
    if (damage != nullptr) {
        *damage = found;
    }
    std::string_view body = text;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (body.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        body.remove_prefix(kByteOrderMark.size());
    }
    ListScanner::Result scan;
    if (text.size() > kMaxFileBytes || !ListScanner(body).scan(scan)) {
        return false;
    }
    found.torn = !scan.closed;
    found.stray = scan.stray;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = kMaxDepth + 1;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Indexes count every entry of the list, those lost to damage among them.
    std::size_t index = 0;
    const auto skip = [&found, &index](std::size_t count) {
        if (count == 0) {
            return;
        }
        found.firstSkipped = found.skipped == 0 ? index : found.firstSkipped;
        found.skipped += count;
        index += count;
    };
    std::vector<LeaderboardEntry> entries;
    entries.reserve(std::min<std::size_t>(scan.elements.size(), kMaxEntries));
    for (std::size_t i = 0; i < scan.elements.size(); ++i) {
        skip(scan.lost[i]);
        const std::string_view element = scan.elements[i];
        LeaderboardEntry entry;
        Json::Value item;
        std::string errors;
        bool read = false;
        try {
            read = reader->parse(element.data(), element.data() + element.size(), &item, &errors) &&
                   entryFrom(item, entry);
        } catch (const std::exception&) { // JsonCpp throws past its nesting limit
            read = false;
        }
        if (!read) {
            skip(1);
            continue;
        }
        entries.push_back(std::move(entry));
        ++index;
    }
    skip(scan.lostAtEnd);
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

std::vector<LeaderboardEntry> Leaderboard::load() {
    std::vector<LeaderboardEntry> out;
    std::string text;
    if (!readSmallFile(_path, kMaxFileBytes, text)) {
        return out;
    }
    // A file kept aside takes a name no earlier one has, so every damaged file stays for inspection.
    Damage damage;
    if (!parse(text, out, &damage)) {
        const std::string aside = setFileAside(_path);
        if (!aside.empty()) {
            log("Leaderboard: %s is not a leaderboard; moved aside to %s", _path.c_str(), aside.c_str());
        } else {
            log("Leaderboard: %s is not a leaderboard and cannot be moved aside", _path.c_str());
        }
        return out;
    }
    if (damage.any()) {
        // The rewrite keeps what can be read; the file as it was stays for whoever wants the rest.
        const std::string aside = keepCopyAside(_path);
        log("Leaderboard: %s: %s; %s%s", _path.c_str(), describe(damage).c_str(),
            aside.empty() ? "the file as it was cannot be kept aside" : "the file as it was is kept as ",
            aside.c_str());
    }
    return out;
}

bool Leaderboard::report(const LeaderboardEntry& entry) {
    std::vector<LeaderboardEntry> all = load();
    // The entries read are UTF-8 already; the new one is mended, so the file stays UTF-8.
    all.push_back(entry);
    all.back().board = mendedUTF8(entry.board);
    all.back().player = mendedUTF8(entry.player);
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
