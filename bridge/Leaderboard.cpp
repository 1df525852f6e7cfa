#include "bridge/Leaderboard.h"

#include "core/FileIO.h"
#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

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

} // namespace

bool Leaderboard::parse(const std::string& text, std::vector<LeaderboardEntry>& out) {
    out.clear();
    if (text.size() > kMaxFileBytes) {
        return false;
    }
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = 16; // a board is two levels deep
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isArray()) {
            return false;
        }
    } catch (const std::exception&) { // JsonCpp throws past its nesting limit
        return false;
    }
    std::vector<LeaderboardEntry> entries;
    entries.reserve(std::min<std::size_t>(root.size(), kMaxEntries));
    for (const Json::Value& item : root) {
        LeaderboardEntry entry;
        if (!entryFrom(item, entry)) {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (entries.size() > kMaxEntries) {
        entries.erase(entries.begin(), entries.end() - kMaxEntries);
    }
    out = std::move(entries);
    return true;
}

std::vector<LeaderboardEntry> Leaderboard::entries() const {
    std::vector<LeaderboardEntry> out;
    std::string text;
    if (readSmallFile(_path, kMaxFileBytes, text)) {
        parse(text, out);
    }
    return out;
}

std::vector<LeaderboardEntry> Leaderboard::load() {
    std::vector<LeaderboardEntry> out;
    std::string text;
    if (!readSmallFile(_path, kMaxFileBytes, text) || parse(text, out)) {
        return out;
    }
    const std::string aside = _path + ".bad";
    if (std::rename(_path.c_str(), aside.c_str()) == 0) {
        log("Leaderboard: %s is not a leaderboard; moved aside to %s", _path.c_str(), aside.c_str());
    } else {
        log("Leaderboard: %s is not a leaderboard and cannot be moved aside", _path.c_str());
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
