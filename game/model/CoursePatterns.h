// CoursePatterns - the course's patterns as read from one JSON entry of the course archive: rope
// objects at running distances, grouped by difficulty level, and the draw of the next pattern (levels
// in turn, within a level by weight). The text may come from the network, so every value is checked
// while parsing. Pure rules: no files, no nodes; the random source is handed in.
#pragma once

#include <string>
#include <string_view>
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

/// Shortest pattern, in course units. A course is placed one pattern a frame at most, so any stretch this
/// long of a chained course touches at most two patterns, and no run of short (or empty-length) patterns
/// can pile objects onto one spot frame after frame.
constexpr float kMinPatternLength = 500;
/// Most objects a pattern may hold within any kMinPatternLength units: the (N+1)th object after any
/// object stands at least kMinPatternLength beyond it. With the length above, any kMinPatternLength units
/// of a course hold at most twice this many, whatever the archive (the packaged course: 7).
constexpr int kMaxObjectsPerStretch = 8;

/// The patterns of one entry, by level. Empty until parsed.
class CoursePatterns {
public:
    /// Replaces the levels with the patterns of a JSON array. A pattern that is not an object with
    /// finite numbers offset, tail and gaps >= 0, an integer weight >= 0, lvl in 0..kMaxPatternLevel, a
    /// non-empty "objects" whose "t" are integers 0-7 and whose "l" are bools, a length of at least
    /// kMinPatternLength and at most kMaxObjectsPerStretch objects within any kMinPatternLength units is
    /// dropped with a log line. False (no levels) when the text is not a JSON array.
    bool parse(std::string_view text);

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
};
