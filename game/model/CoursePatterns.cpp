#include "model/CoursePatterns.h"

#include "support/GameRandom.h"

#include "core/Log.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>

namespace {

bool isDistance(const Json::Value& value) {
    return value.isNumeric() && std::isfinite(value.asDouble()) && value.asDouble() >= 0 &&
           value.asDouble() <= std::numeric_limits<float>::max();
}

bool isIntIn(const Json::Value& value, int lo, int hi) {
    return value.isIntegral() && value.isInt() && value.asInt() >= lo && value.asInt() <= hi;
}

/// The most objects of the pattern within any kMinPatternLength units (positions never decrease).
std::size_t densestStretch(const std::vector<ObjectConfig>& objects) {
    std::size_t most = 0;
    std::size_t first = 0;
    for (std::size_t last = 0; last < objects.size(); ++last) {
        while (objects[last].position - objects[first].position >= kMinPatternLength) {
            ++first;
        }
        most = std::max(most, last - first + 1);
    }
    return most;
}

/// Why the element cannot be a pattern, or empty when `out` holds it.
std::string readPattern(const Json::Value& element, PatternConfig& out) {
    if (!element.isObject()) {
        return "not an object";
    }
    const Json::Value& offset = element["offset"];
    const Json::Value& tail = element["tail"];
    const Json::Value& weight = element["weight"];
    const Json::Value& lvl = element["lvl"];
    const Json::Value& name = element["name"];
    const Json::Value& objects = element["objects"];
    if (!isDistance(offset) || !isDistance(tail)) {
        return "offset or tail is not a distance";
    }
    if (!isIntIn(weight, 0, std::numeric_limits<int>::max())) {
        return "weight is not a whole number >= 0";
    }
    if (!isIntIn(lvl, 0, kMaxPatternLevel)) {
        return "lvl is out of range";
    }
    if (!name.isNull() && !name.isString()) {
        return "name is not a text";
    }
    if (!objects.isArray() || objects.empty()) {
        return "objects is empty or not a list";
    }
    out.lvl = lvl.asInt();
    out.name = name.isString() ? name.asString() : std::string();
    out.offset = static_cast<float>(offset.asDouble());
    out.weight = weight.asInt();
    float length = static_cast<float>(offset.asDouble() + tail.asDouble());
    float running = 0;
    for (const Json::Value& object : objects) {
        if (!object.isObject()) {
            return "an object is not an object";
        }
        const Json::Value& type = object["t"];
        const Json::Value& gap = object["offset"];
        const Json::Value& left = object["l"];
        if (!isIntIn(type, kGameObjectWind0, kGameObjectCoin) || !isDistance(gap) || !left.isBool()) {
            return "an object has a bad t, offset or l";
        }
        running += static_cast<float>(gap.asDouble());
        length += static_cast<float>(gap.asDouble());
        out.objects.push_back({static_cast<kGameObjectType>(type.asInt()), running, left.asBool()});
    }
    if (!std::isfinite(running) || !std::isfinite(length)) {
        return "distances overflow";
    }
    char why[96];
    if (!(length >= kMinPatternLength)) {
        std::snprintf(why, sizeof why, "it is %g units long (at least %g)", static_cast<double>(length),
                      static_cast<double>(kMinPatternLength));
        return why;
    }
    if (const std::size_t most = densestStretch(out.objects); most > static_cast<std::size_t>(kMaxObjectsPerStretch)) {
        std::snprintf(why, sizeof why, "%zu objects within %g units (at most %d)", most,
                      static_cast<double>(kMinPatternLength), kMaxObjectsPerStretch);
        return why;
    }
    out.length = length;
    return {};
}

} // namespace

bool CoursePatterns::parse(std::string_view text) {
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
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        PatternConfig pattern;
        if (const std::string fault = readPattern(root[i], pattern); !fault.empty()) {
            gale::log("MapManager: pattern %u dropped: %s", i, fault.c_str());
            continue;
        }
        if (static_cast<int>(_levels.size()) <= pattern.lvl) {
            _levels.resize(static_cast<std::size_t>(pattern.lvl) + 1);
        }
        LevelConfig& level = _levels[static_cast<std::size_t>(pattern.lvl)];
        if (pattern.weight > std::numeric_limits<int>::max() - level.totalWeight) {
            gale::log("MapManager: pattern %u dropped: its level's weights overflow", i);
            continue;
        }
        level.totalWeight += pattern.weight;
        level.patterns.push_back(std::move(pattern));
    }
    return true;
}

bool CoursePatterns::isUsable() const {
    if (_levels.empty()) {
        return false;
    }
    for (const LevelConfig& level : _levels) {
        if (level.totalWeight <= 0) {
            return false;
        }
    }
    return true;
}

const PatternConfig* CoursePatterns::nextPattern(GameRandom& random) {
    const int count = static_cast<int>(_levels.size());
    for (int tried = 0; tried < count; ++tried) {
        const LevelConfig& level = _levels[static_cast<std::size_t>(_levelCursor)];
        _levelCursor = (_levelCursor + 1) % count;
        if (level.totalWeight <= 0) {
            continue;
        }
        int r = random.rand() % level.totalWeight;
        gale::log("rn=%d", r);
        for (const PatternConfig& pattern : level.patterns) {
            r -= pattern.weight;
            if (r < 0) {
                gale::log("Got level:%d, name:%s", pattern.lvl, pattern.name.c_str());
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
