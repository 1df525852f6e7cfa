/*
 * Loads a ZIP archive's entries into memory and checks a course entry in two stages.
 * readZipEntries fills a name-to-contents map through minizip. validCourseEntry parses the JSON
 * and checks each pattern's shape, types, ranges and object density. passableCourseEntry then
 * checks spacing between hazards within and across patterns. It reads fields without checking
 * their types, so it relies on JSON of the shape validCourseEntry accepts. Both checkers report
 * their first fault through why, which must not be null.
 */
#include "CourseArchive.h"

#include <json/json.h>
#include <unzip.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace gale::test {

// Walks the entries from first to last. The result is false if the archive will not open, if the
// first move fails, or if any entry's header, open or read fails; entries read before such a
// failure stay in the map.
bool readZipEntries(const std::string& path, std::map<std::string, std::string>& entries) {
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return false;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        char name[256];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        // The buffer is sized from the header's uncompressed size. An empty entry skips the read,
        // so read stays 0 and still matches.
        std::string data(info.uncompressed_size, '\0');
        int read = data.empty() ? 0 : unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(zip);
        // A short read or a negative error code fails the whole call.
        if (read != int(data.size())) {
            ok = false;
            break;
        }
        // An entry with a name already in the map replaces the earlier contents.
        entries[name] = std::move(data);
        int next = unzGoToNextFile(zip);
        // Reaching the end of the list is the normal exit, with ok still true.
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    // Reached on every path once the archive has opened, so the handle is always closed.
    unzClose(zip);
    return ok;
}

namespace {

// On a parse error, why receives the reader's messages.
bool parse(const std::string& text, Json::Value& root, std::string* why) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        *why = "not JSON: " + errors;
        return false;
    }
    return true;
}

// Returns false when the key is missing or not numeric, or when the value is NaN, infinite or
// negative; out is written whenever the value is numeric, even if the result is false.
bool number(const Json::Value& v, const char* key, double* out) {
    if (!v.isMember(key) || !v[key].isNumeric()) return false;
    *out = v[key].asDouble();
    return std::isfinite(*out) && *out >= 0;
}

// Stores the message and returns false, so a check can end with return fail(...).
bool fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

} // namespace

bool validCourseEntry(const std::string& json, std::string* why) {
    Json::Value root;
    if (!parse(json, root, why)) return false;
    if (!root.isArray() || root.empty()) return fail(why, "not a non-empty array");
    std::vector<bool> weighted;
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const Json::Value& p = root[i];
        const std::string at = "pattern " + std::to_string(i) + ": ";
        if (!p.isObject()) return fail(why, at + "not an object");
        if (!p.isMember("lvl") || !p["lvl"].isInt() || p["lvl"].asInt() < 0) return fail(why, at + "lvl");
        if (!p.isMember("weight") || !p["weight"].isInt() || p["weight"].asInt() < 0) return fail(why, at + "weight");
        if (!p.isMember("name") || !p["name"].isString()) return fail(why, at + "name");
        double offset = 0;
        double tail = 0;
        if (!number(p, "offset", &offset) || !number(p, "tail", &tail)) return fail(why, at + "offset or tail");
        const Json::Value& objects = p["objects"];
        if (!objects.isArray() || objects.empty()) return fail(why, at + "no objects");
        std::vector<double> positions;
        for (const Json::Value& o : objects) {
            if (!o.isObject() || !o.isMember("t") || !o["t"].isInt() || o["t"].asInt() < 0 || o["t"].asInt() > 7)
                return fail(why, at + "object type");
            double gap = 0;
            if (!number(o, "offset", &gap)) return fail(why, at + "object offset");
            if (!o.isMember("l") || !o["l"].isBool()) return fail(why, at + "object side");
            // Positions are cumulative, since each object's offset is its gap from the one before.
            // For example, offsets 0, 100 and 50 give positions 0, 100 and 150.
            positions.push_back((positions.empty() ? 0 : positions.back()) + gap);
        }
        // The length is offset plus last position plus tail, and it must be at least count × 62.5.
        // For example, 16 objects need a length of at least 1000.
        if (offset + positions.back() + tail < double(positions.size()) * 500 / 8)
            return fail(why, at + "more than 8 objects per 500 of its length");
        // Sliding window: each object must be 500 or more past the one eight places before it, so
        // any nine consecutive objects span at least 500.
        for (std::size_t i = 8; i < positions.size(); ++i) {
            if (positions[i] - positions[i - 8] < 500) return fail(why, at + "more than 8 objects within 500");
        }
        const auto level = std::size_t(p["lvl"].asInt());
        // The vector grows to the highest level seen. Levels with no pattern at all stay false and
        // fail the final loop.
        if (weighted.size() <= level) weighted.resize(level + 1, false);
        if (p["weight"].asInt() > 0) weighted[level] = true;
    }
    for (std::size_t level = 0; level < weighted.size(); ++level) {
        if (!weighted[level]) return fail(why, "level " + std::to_string(level) + " has no pattern of positive weight");
    }
    return true;
}

bool passableCourseEntry(const std::string& json, std::string* why) {
    Json::Value root;
    if (!parse(json, root, why)) return false;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double leadHazard = kNone, trailHazard = kNone, leadBall = kNone, trailBall = kNone;
    for (const Json::Value& p : root) {
        const std::string name = p["name"].asString();
        // Only level 0 patterns must start 500 or more in.
        if (p["lvl"].asInt() == 0 && p["offset"].asDouble() < 500) return fail(why, name + ": level 0 starts too soon");
        double position = p["offset"].asDouble();
        double lastHazard = -kNone, lastBall = -kNone, firstHazard = kNone, firstBall = kNone;
        for (const Json::Value& o : p["objects"]) {
            position += o["offset"].asDouble();
            const int type = o["t"].asInt();
            // Type 7 objects are left out of both spacing checks.
            if (type == 7) continue;
            // lastHazard starts at minus infinity, so the first hazard always passes.
            if (position - lastHazard < 150) return fail(why, name + ": hazards closer than 150 px");
            lastHazard = position;
            firstHazard = std::min(firstHazard, position);
            if (type == 3) {
                if (position - lastBall < 300) return fail(why, name + ": electric balls closer than 300 px");
                lastBall = position;
                firstBall = std::min(firstBall, position);
            }
        }
        // The pattern's full length, which the trailing gaps are measured against.
        const double length = position + p["tail"].asDouble();
        // Across all patterns, the smallest lead and the smallest trail give the tightest join of
        // any two patterns, including a pattern followed by itself. For example, trail 100 and
        // lead 40 give 140, which fails.
        leadHazard = std::min(leadHazard, firstHazard);
        leadBall = std::min(leadBall, firstBall);
        // A pattern without hazards adds no trail. If no pattern has any, the sums stay infinite
        // and pass.
        if (lastHazard > -kNone) trailHazard = std::min(trailHazard, length - lastHazard);
        if (lastBall > -kNone) trailBall = std::min(trailBall, length - lastBall);
    }
    if (trailHazard + leadHazard < 150) return fail(why, "a pattern's last hazard can meet the next one's first");
    if (trailBall + leadBall < 300) return fail(why, "a pattern's last ball can meet the next one's first");
    return true;
}

} // namespace gale::test
