#include "bridge/Leaderboard.h"

#include "core/FileIO.h"
#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string_view>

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
    return true;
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

// The texts of the elements of a JSON array, split without reading them, so that each can be read
// alone: one that cannot be read costs no other.
struct ArrayScan {
    std::vector<std::string_view> elements; // trimmed of white space; an empty one cannot be read
    bool closed = false;                    // the closing bracket was found, with only white space after it
};

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isJsonSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isJsonSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// False when the text is not an array. Brackets and braces inside strings (escapes honoured) do not
// count; a comma or the closing bracket ends an element only outside every nesting.
bool splitArray(std::string_view text, ArrayScan& out) {
    out = ArrayScan{};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t i = 0;
    while (i < text.size() && isJsonSpace(text[i])) {
        ++i;
    }
    if (i == text.size() || text[i] != '[') {
        return false;
    }
    std::size_t start = ++i;
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            out.elements.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        } else if (c == ']') {
            const std::string_view last = trimmed(text.substr(start, i - start));
            if (!last.empty() || !out.elements.empty()) { // "[]" holds none; "[1,]" an empty one
                out.elements.push_back(last);
            }
            out.closed = trimmed(text.substr(i + 1)).empty();
            return true;
        }
    }
    // Cut short: what there is of the last element is read as it stands (whole, it still reads).
    if (const std::string_view last = trimmed(text.substr(start)); !last.empty()) {
        out.elements.push_back(last);
    }
    return true;
}

// "2 entries that cannot be read skipped (the first at index 5); the list is cut short ...".
std::string describe(const Leaderboard::Damage& damage) {
    std::string text;
    if (damage.skipped != 0) {
        text = std::to_string(damage.skipped) + (damage.skipped == 1 ? " entry" : " entries") +
               " that cannot be read skipped (the first at index " + std::to_string(damage.firstSkipped) + ")";
    }
    if (damage.torn) {
        text += std::string(text.empty() ? "" : "; ") + "the list is cut short or followed by other text";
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
    ArrayScan scan;
    if (text.size() > kMaxFileBytes || !splitArray(text, scan)) {
        return false;
    }
    found.torn = !scan.closed;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 16;    // an entry is one level deep
    builder["failIfExtra"] = true; // two entries without a comma between them are one that cannot be read
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::vector<LeaderboardEntry> entries;
    entries.reserve(std::min<std::size_t>(scan.elements.size(), kMaxEntries));
    for (std::size_t i = 0; i < scan.elements.size(); ++i) {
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
            found.firstSkipped = found.skipped == 0 ? i : found.firstSkipped;
            ++found.skipped;
            continue;
        }
        entries.push_back(std::move(entry));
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

std::vector<LeaderboardEntry> Leaderboard::load() {
    std::vector<LeaderboardEntry> out;
    std::string text;
    if (!readSmallFile(_path, kMaxFileBytes, text)) {
        return out;
    }
    Damage damage;
    if (!parse(text, out, &damage)) {
        const std::string aside = _path + ".bad";
        if (std::rename(_path.c_str(), aside.c_str()) == 0) {
            log("Leaderboard: %s is not a leaderboard; moved aside to %s", _path.c_str(), aside.c_str());
        } else {
            log("Leaderboard: %s is not a leaderboard and cannot be moved aside", _path.c_str());
        }
        return out;
    }
    if (damage.any()) {
        // The rewrite keeps what can be read; the file as it was stays for whoever wants the rest.
        const std::string aside = _path + ".bad";
        const bool kept = writeFileAtomically(aside, text);
        log("Leaderboard: %s: %s; %s%s", _path.c_str(), describe(damage).c_str(),
            kept ? "the file as it was is kept as " : "the file as it was cannot be kept aside",
            kept ? aside.c_str() : "");
    }
    return out;
}

bool Leaderboard::report(const LeaderboardEntry& entry) {
    std::vector<LeaderboardEntry> all = load();
    all.push_back(entry);
    if (all.size() > kMaxEntries) {
        all.erase(all.begin(), all.end() - kMaxEntries);
    }
    Json::Value root(Json::arrayValue);
    for (const LeaderboardEntry& e : all) {
        Json::Value item(Json::objectValue);
        item["board"] = e.board;
        item["score"] = Json::Int64(e.score);
        item["player"] = e.player;
        item["time"] = Json::Int64(e.time);
        root.append(std::move(item));
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return writeFileAtomically(_path, Json::writeString(writer, root) + "\n");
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
