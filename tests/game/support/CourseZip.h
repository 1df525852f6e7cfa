// Course archives for the game's tests: a ZIP made with minizip from named texts, and pattern lists
// whose every level can be drawn.
#pragma once

#include "model/MapManager.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class GameClock;
class GameRandom;

namespace gametest {

/// The course's settings kept in memory: "map_build" and the refused build (absent until set) and the
/// server address.
class MemoryCourseSettings : public CourseSettings {
public:
    int getMapBuild(int fallback) override { return build.value_or(fallback); }
    void setMapBuild(int value) override { build = value; }
    int getRefusedMapBuild(int fallback) override { return refused.value_or(fallback); }
    void setRefusedMapBuild(int value) override { refused = value; }
    std::string getMapsServer() override { return server; }
    std::optional<int> build;
    std::optional<int> refused;
    std::string server;
};

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

/// The bytes of a ZIP archive holding the entries, deflated (or stored, when `deflate` is false).
std::string makeZip(const ZipEntries& entries, bool deflate = true);

/// One pattern (JSON object) of level `lvl`, 160 long, with one coin 110 in.
std::string coinPattern(int lvl, int weight, const std::string& name);

/// The eight entries ("all.json", "d1.json" ... "d7.json"), each holding `text`.
ZipEntries sameEveryDay(const std::string& text);

/// A usable archive: "all.json" and "d1.json" ... "d7.json", each with one pattern named after the
/// entry ("all", "d1", ...) in levels 0 and 1.
ZipEntries usableEntries();

/// The entries with `name` replaced by (or, when absent, added as) `text`.
ZipEntries withEntry(ZipEntries entries, const std::string& name, const std::string& text);

/// Installs a course manager whose packaged archive holds `entries` (written into `folder`), with no
/// downloaded copy and no update check: the next run plays this course.
void installCourse(const ZipEntries& entries, const std::string& folder, const GameClock& clock,
                   GameRandom& random);

} // namespace gametest
