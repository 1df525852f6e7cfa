// CoursePatterns - the course's patterns as read from one JSON entry of the course archive: rope
// objects at running distances, grouped by difficulty level, and the draw of the next pattern (levels
// in turn, within a level by weight). The text may come from the network, so every value is checked
// while parsing. Pure rules: no files, no nodes; the random source is handed in.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GameRandom;

/// The kinds of rope objects.
enum kGameObjectType {
    kGameObjectWind0 = 0, // weakest gust
    kGameObjectWind1 = 1,
    kGameObjectWind2 = 2, // strongest gust
    kGameObjectElectricBall = 3,
    kGameObjectRedBox = 4,
    kGameObjectYellowBox = 5,
    kGameObjectMovingBox = 6,
    kGameObjectCoin = 7,
};

struct ObjectConfig {
    kGameObjectType type = kGameObjectWind0;
    float position = 0; // pixels from the pattern's offset point: the running sum of the gaps
    bool left = false;  // stands on the left side of the rope
};

struct PatternConfig {
    int lvl = 0;
    std::string name; // only logged
    float offset = 0; // pixels from the pattern's start to its objects' reference point
    int weight = 0;   // chance within its level
    float length = 0; // offset + all gaps + tail: the course the pattern occupies
    std::vector<ObjectConfig> objects;
};

struct LevelConfig {
    int totalWeight = 0;
    std::vector<PatternConfig> patterns;
};

/// Highest level index a pattern may name; a larger one is dropped (it would allocate the levels below).
constexpr int kMaxPatternLevel = 63;

/// A pattern's objects are judged by their density over this many course units.
constexpr float kDensityStretch = 500;
/// Most objects a pattern may hold per kDensityStretch units, both of its whole length (one object needs
/// kDensityStretch / kMaxObjectsPerStretch = 62.5 units of it, so a pattern of no length holds none) and
/// within any kDensityStretch units of it (the 9th object after any object stands kDensityStretch beyond
/// it or more). The object manager chains the patterns end to start and places one a frame at most, so
/// in a stretch of S units of a course the patterns wholly inside hold at most 8 per 500 of their
/// lengths, and each of the two the stretch's ends cut at most 8 per 500 (or part) of it inside:
/// 8 * S / 500 + 16 in all. Any 500 units thus hold at most 24 objects, any one spot 16 (8 ending one
/// pattern, 8 starting the next), whatever the archive; no archive can pile objects at one spot frame
/// after frame. The packaged course has at most 7 within 500 units and gives each object 126 or more.
constexpr int kMaxObjectsPerStretch = 8;

/// How many dropped patterns of one list are logged one a line; the rest are counted by reason.
constexpr int kDropsLoggedInFull = 3;

/// The lists whose dropped patterns were logged in this launch, shared by the readers of the course
/// (the download's check on the transfer's thread, the run start on the main thread) so that a list's
/// drops are logged once, by whichever reads it first. Safe to use from any thread.
class CourseDropReports {
public:
    /// True for the first caller to claim the text, who then logs its drops; false once it was claimed.
    /// Only the 16 texts claimed last are remembered: an older one is claimed afresh.
    bool claim(std::string_view text);

private:
    std::mutex _mutex;
    std::vector<std::size_t> _texts; // hashes, oldest first; guarded by _mutex
};

/// The patterns of one entry, by level. Empty until parsed.
class CoursePatterns {
public:
    /// Remembers the lists it logged in its own CourseDropReports, made at the first parse.
    CoursePatterns() = default;
    /// Shares `reports` with the other readers of the course; with a null one, as above.
    explicit CoursePatterns(std::shared_ptr<CourseDropReports> reports) : _reports(std::move(reports)) {}

    /// Replaces the levels with the patterns of a JSON array. A pattern that is not an object with
    /// finite numbers offset, tail and gaps >= 0, an integer weight >= 0, lvl in 0..kMaxPatternLevel, a
    /// non-empty "objects" whose "t" are integers 0-7 and whose "l" are bools, and objects no denser than
    /// kMaxObjectsPerStretch per kDensityStretch units (above) is dropped. The first kDropsLoggedInFull
    /// drops of a list are logged a line each and the rest in one line per reason with their count,
    /// unless its CourseDropReports has seen the text's drops already; each line names the list by
    /// `listName` (its entry in the archive, e.g. "d3.json"), or none without one. False (no levels)
    /// when the text is not a JSON array.
    bool parse(std::string_view text, std::string_view listName = {});

    /// True when there is at least one level and every level from 0 to the highest has a total weight
    /// above 0, so every draw finds a pattern.
    bool isUsable() const;

    /// The next pattern: one from the level at the cursor, drawn by weight with `random.rand()`; the
    /// cursor then moves to the next level, back to 0 after the last. Levels without weight are
    /// skipped. Null only when no level has a pattern. The pointer lives until the next parse or clear.
    const PatternConfig* nextPattern(GameRandom& random);

    /// No levels; the cursor back at level 0.
    void clear();

    const std::vector<LevelConfig>& levels() const { return _levels; }
    int levelCursor() const { return _levelCursor; }

private:
    std::vector<LevelConfig> _levels;
    int _levelCursor = 0;
    // Shared with the course's other readers, so the same list read by the download's check and at every
    // run start logs its drops once; null until the first parse when none was handed in.
    std::shared_ptr<CourseDropReports> _reports;
};
