/*
 * Parses a course text, a JSON list of patterns, into levels of weighted patterns and draws
 * patterns from them. Parsing reads each element into a pattern, drops those that break a field or
 * density rule, and files the rest under their level while summing each level's weight. A DropLog
 * reports the drops, and a CourseDropReports that parsers may share remembers by hash which texts
 * were already reported. Drawing visits the levels in turn and picks within a level in proportion
 * to weight. parse must run before isUsable or nextPattern, and each parse replaces the levels.
 */
#include "model/CoursePatterns.h"

#include "support/GameRandom.h"

#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace {

// Also at most the largest float, so the later cast to float stays finite.
bool isDistance(const Json::Value& value) {
    return value.isNumeric() && std::isfinite(value.asDouble()) && value.asDouble() >= 0 &&
           value.asDouble() <= std::numeric_limits<float>::max();
}

// isIntegral refuses a number with a fraction, and isInt one outside int's range, before asInt is
// read.
bool isIntIn(const Json::Value& value, int lo, int hi) {
    return value.isIntegral() && value.isInt() && value.asInt() >= lo && value.asInt() <= hi;
}

/// The most objects of the pattern within any kDensityStretch units (positions never decrease).
std::size_t densestStretch(const std::vector<ObjectConfig>& objects) {
    // A sliding window: first moves up until the window from first to last spans less than
    // kDensityStretch. With positions 0, 100, 200 and 600 and a 500-unit stretch, the window at
    // 600 drops 0 and holds 3.
    std::size_t most = 0;
    std::size_t first = 0;
    for (std::size_t last = 0; last < objects.size(); ++last) {
        while (objects[last].position - objects[first].position >= kDensityStretch) {
            ++first;
        }
        most = std::max(most, last - first + 1);
    }
    return most;
}

/// The shortest text without exponent that reads back as the same number, so a refusal shows its figure
/// (499.99997, not 500; 1000000, not 1e+06).
template <typename Number>
std::string shortest(Number value) {
    char text[64]; // the largest float takes 39 digits
    // Fixed notation without a precision gives the shortest digits that read back exactly; a
    // number that does not fit becomes "?".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// Why a pattern is dropped, one kind per reason counted in the log.
enum class Drop {
    NotAnObject,
    NotADistance,
    BadWeight,
    BadLevel,
    BadName,
    NoObjects,
    BadObject,
    Overflow,
    TooDenseForItsLength,
    TooDenseWithinAStretch,
    WeightsOverflow,
    Count,
};

// Indexed by Drop; the assert below keeps the table and the enum the same length.
const char* const kDropReasons[] = {
    "not an object",
    "offset or tail is not a distance",
    "weight is not a whole number >= 0",
    "lvl is out of range",
    "name is not a text",
    "objects is empty or not a list",
    "an object has a bad t, offset or l",
    "distances overflow",
    "too short for its objects",
    "too many objects within 500 units",
    "its level's weights overflow",
};
static_assert(std::size(kDropReasons) == static_cast<std::size_t>(Drop::Count));

struct Fault {
    Drop drop;
    std::string why; // the log line's reason, with the pattern's own figures where they show it
};

/// Why the element cannot be a pattern, or nothing when `out` holds it.
std::optional<Fault> readPattern(const Json::Value& element, PatternConfig& out) {
    // The plain reason of a drop kind, without the pattern's figures.
    const auto fault = [](Drop drop) { return Fault{drop, kDropReasons[static_cast<std::size_t>(drop)]}; };
    if (!element.isObject()) {
        return fault(Drop::NotAnObject);
    }
    // A missing key reads as a null value, which every test below refuses except the one for name,
    // which may be absent.
    const Json::Value& offset = element["offset"];
    const Json::Value& tail = element["tail"];
    const Json::Value& weight = element["weight"];
    const Json::Value& lvl = element["lvl"];
    const Json::Value& name = element["name"];
    const Json::Value& objects = element["objects"];
    if (!isDistance(offset) || !isDistance(tail)) {
        return fault(Drop::NotADistance);
    }
    if (!isIntIn(weight, 0, std::numeric_limits<int>::max())) {
        return fault(Drop::BadWeight);
    }
    if (!isIntIn(lvl, 0, kMaxPatternLevel)) {
        return fault(Drop::BadLevel);
    }
    if (!name.isNull() && !name.isString()) {
        return fault(Drop::BadName);
    }
    if (!objects.isArray() || objects.empty()) {
        return fault(Drop::NoObjects);
    }
    // Filled before the objects are checked; a refused pattern is thrown away by the caller, which
    // hands in a fresh one each time.
    out.lvl = lvl.asInt();
    out.name = name.isString() ? name.asString() : std::string();
    out.offset = static_cast<float>(offset.asDouble());
    out.weight = weight.asInt();
    // The length starts as offset plus tail and grows by every object's gap.
    float length = static_cast<float>(offset.asDouble() + tail.asDouble());
    float running = 0;
    for (const Json::Value& object : objects) {
        if (!object.isObject()) {
            return Fault{Drop::BadObject, "an object is not an object"};
        }
        const Json::Value& type = object["t"];
        const Json::Value& gap = object["offset"];
        const Json::Value& left = object["l"];
        if (!isIntIn(type, kGameObjectWind0, kGameObjectCoin) || !isDistance(gap) || !left.isBool()) {
            return fault(Drop::BadObject);
        }
        // An object's position is the sum of the gaps so far, without the pattern's offset, so
        // positions never decrease.
        running += static_cast<float>(gap.asDouble());
        length += static_cast<float>(gap.asDouble());
        out.objects.push_back({static_cast<kGameObjectType>(type.asInt()), running, left.asBool()});
    }
    // Each gap is at most the largest float, but their sum can still reach infinity.
    if (!std::isfinite(running) || !std::isfinite(length)) {
        return fault(Drop::Overflow);
    }
    // Each object needs its share of the pattern's length (62.5 units), so a run of short patterns
    // places no more than a long one would.
    const std::size_t count = out.objects.size();
    // For 4 objects this asks for 4 × 62.5 = 250 units.
    const double needed = static_cast<double>(count) * kDensityStretch / kMaxObjectsPerStretch;
    if (static_cast<double>(length) < needed) {
        return Fault{Drop::TooDenseForItsLength, "it is " + shortest(length) + " units long for " +
                                                     std::to_string(count) + (count == 1 ? " object" : " objects") +
                                                     " (at least " + shortest(needed) + ")"};
    }
    // Then no stretch of kDensityStretch units may hold more than kMaxObjectsPerStretch objects,
    // however long the pattern is.
    if (const std::size_t most = densestStretch(out.objects); most > static_cast<std::size_t>(kMaxObjectsPerStretch)) {
        return Fault{Drop::TooDenseWithinAStretch, std::to_string(most) + " objects within " +
                                                       shortest(kDensityStretch) + " units (at most " +
                                                       std::to_string(kMaxObjectsPerStretch) + ")"};
    }
    out.length = length;
    return std::nullopt;
}

/// Logs a list's dropped patterns: the first few in full, then a count for each reason, each line
/// naming the list (the lists of an archive often drop alike). The list is claimed at its first drop,
/// so a list without drops takes no place among the reports.
class DropLog {
public:
    DropLog(CourseDropReports& reports, std::string_view text, std::string_view listName)
        : _reports(reports), _text(text), _list(listName.empty() ? std::string() : std::string(listName) + ": ") {}
    // The first drop decides whether this log speaks at all: a text already claimed, by an earlier
    // entry or another parser, stays quiet.
    void add(Json::ArrayIndex index, const Fault& fault) {
        if (!_claimed) {
            _claimed = true;
            _quiet = !_reports.claim(_text);
        }
        if (_quiet) {
            return;
        }
        // The first kDropsLoggedInFull drops get a line each with their figures; later ones only
        // add to their reason's count, which excludes those shown.
        if (_shown < kDropsLoggedInFull) {
            ++_shown;
            gale::log("MapManager: %spattern %u dropped: %s", _list.c_str(), index, fault.why.c_str());
            return;
        }
        ++_rest[static_cast<std::size_t>(fault.drop)];
    }
    // Called after the last add: one line for each reason that had drops beyond the ones shown in
    // full.
    void finish() const {
        if (_quiet) {
            return;
        }
        for (std::size_t drop = 0; drop < _rest.size(); ++drop) {
            if (_rest[drop] > 0) {
                gale::log("MapManager: %s%zu more pattern%s dropped: %s", _list.c_str(), _rest[drop],
                          _rest[drop] == 1 ? "" : "s", kDropReasons[drop]);
            }
        }
    }

private:
    CourseDropReports& _reports;
    // A view of the parsed text, which outlives the log within parse.
    std::string_view _text;
    std::string _list;     // "<name>: " before each line, or empty
    bool _claimed = false; // the list was claimed at its first drop
    bool _quiet = false;   // another reader logged it
    int _shown = 0;
    std::array<std::size_t, static_cast<std::size_t>(Drop::Count)> _rest{};
};

// Texts whose drops are remembered as logged; older ones are forgotten first.
constexpr std::size_t kReportedTextsKept = 16;

} // namespace

bool CourseDropReports::claim(std::string_view text) {
    // Only the hash is kept, so a text is recognised without storing it; the lock lets parsers on
    // several threads share one set of reports.
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const std::lock_guard<std::mutex> lock(_mutex);
    if (std::find(_texts.begin(), _texts.end(), hash) != _texts.end()) {
        return false;
    }
    // At 16 texts the oldest is forgotten, so its drops are logged again the next time it is
    // parsed.
    if (_texts.size() == kReportedTextsKept) {
        _texts.erase(_texts.begin());
    }
    _texts.push_back(hash);
    return true;
}

bool CoursePatterns::parse(std::string_view text, std::string_view listName) {
    // Cleared first, so a text that fails to parse leaves no levels and isUsable answers false.
    clear();
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            gale::logLines("MapManager: the course text does not parse", errors);
            return false;
        }
    } catch (const std::exception& error) { // JsonCpp throws past its nesting limit
        gale::log("MapManager: the course text does not parse: %s", error.what());
        return false;
    }
    if (!root.isArray()) {
        gale::log("MapManager: the course text is not a list of patterns");
        return false;
    }
    // Without reports handed in, the parser makes its own and keeps it, so it still stays quiet
    // about a text it has already logged.
    if (!_reports) {
        _reports = std::make_shared<CourseDropReports>();
    }
    DropLog drops(*_reports, text, listName);
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        PatternConfig pattern;
        if (std::optional<Fault> fault = readPattern(root[i], pattern)) {
            drops.add(i, *fault);
            continue;
        }
        // Levels are made up to the highest lvl seen, so a skipped level exists with no patterns
        // and a weight of 0.
        if (static_cast<int>(_levels.size()) <= pattern.lvl) {
            _levels.resize(static_cast<std::size_t>(pattern.lvl) + 1);
        }
        LevelConfig& level = _levels[static_cast<std::size_t>(pattern.lvl)];
        // Written as a subtraction so the test itself cannot overflow; the pattern is dropped and
        // the level keeps its total.
        if (pattern.weight > std::numeric_limits<int>::max() - level.totalWeight) {
            drops.add(i, {Drop::WeightsOverflow, kDropReasons[static_cast<std::size_t>(Drop::WeightsOverflow)]});
            continue;
        }
        level.totalWeight += pattern.weight;
        // A weight-0 pattern is kept but is never drawn.
        level.patterns.push_back(std::move(pattern));
    }
    drops.finish();
    return true;
}

bool CoursePatterns::isUsable() const {
    if (_levels.empty()) {
        return false;
    }
    for (const LevelConfig& level : _levels) {
        // Every level from 0 to the highest must hold a drawable pattern, so a gap in the levels
        // makes the list unusable.
        if (level.totalWeight <= 0) {
            return false;
        }
    }
    return true;
}

const PatternConfig* CoursePatterns::nextPattern(GameRandom& random) {
    const int count = static_cast<int>(_levels.size());
    // Levels take turns from the cursor, and a level without weight is skipped; after one full
    // round without a draw the answer is null.
    for (int tried = 0; tried < count; ++tried) {
        const LevelConfig& level = _levels[static_cast<std::size_t>(_levelCursor)];
        _levelCursor = (_levelCursor + 1) % count;
        if (level.totalWeight <= 0) {
            continue;
        }
        // Weighted pick: with weights 3 and 1, r runs from 0 to 3. r from 0 to 2 goes negative at
        // the first pattern, and r 3 reaches 0 there, so it picks the second.
        int r = random.rand() % level.totalWeight;
        gale::log("rn=%d", r);
        for (const PatternConfig& pattern : level.patterns) {
            r -= pattern.weight;
            if (r < 0) {
                gale::log("Got level:%d, name:%s", pattern.lvl, pattern.name.c_str());
                // The pointer points into the levels and lasts until the next parse or clear.
                return &pattern;
            }
        }
    }
    return nullptr;
}

void CoursePatterns::clear() {
    _levels.clear();
    _levelCursor = 0;
}
