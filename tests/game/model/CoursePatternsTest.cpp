/*
 * Tests CoursePatterns, which reads a JSON list of patterns into per-level lists with a total
 * weight. It drops each bad or too-dense pattern alone, logs the drops, and draws patterns level
 * by level. parse returns false only for text that is not a JSON list or is nested too deeply. Bad
 * elements are dropped and logged, with the first few named and the rest counted by reason. A
 * CourseDropReports, owned per reader or shared, remembers which texts were logged. nextPattern
 * cycles through the levels and picks within a level by weight.
 */
#include "model/CoursePatterns.h"
#include "support/GameRandom.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each object's offset is a gap from the previous one, giving positions 50 and 50 + 30 = 80. The
// length is offset 100 + gaps 80 + tail 20 = 200.
TEST(CoursePatternsTest, PositionsAreRunningGapsAndLengthAddsOffsetGapsAndTail) {
    CoursePatterns patterns;
    ASSERT_TRUE(patterns.parse(R"([{"lvl":0,"weight":2,"name":"two","offset":100,"tail":20,
        "objects":[{"t":4,"offset":50,"l":true},{"t":2,"offset":30,"l":false}]}])"));
    ASSERT_EQ(patterns.levels().size(), 1u);
    EXPECT_EQ(patterns.levels()[0].totalWeight, 2);
    const PatternConfig& pattern = patterns.levels()[0].patterns.at(0);
    EXPECT_EQ(pattern.name, "two");
    EXPECT_FLOAT_EQ(pattern.offset, 100);
    EXPECT_FLOAT_EQ(pattern.length, 200);
    ASSERT_EQ(pattern.objects.size(), 2u);
    EXPECT_EQ(pattern.objects[0].type, kGameObjectRedBox);
    EXPECT_FLOAT_EQ(pattern.objects[0].position, 50);
    EXPECT_TRUE(pattern.objects[0].left);
    EXPECT_EQ(pattern.objects[1].type, kGameObjectWind2);
    EXPECT_FLOAT_EQ(pattern.objects[1].position, 80);
    EXPECT_FALSE(pattern.objects[1].left);
}

// Builds one pattern named "p" from the given fields. By default it holds a single type-7 object
// at gap 0.
std::string pattern(const std::string& fields, const std::string& objects = R"([{"t":7,"offset":0,"l":true}])") {
    return R"({"name":"p",)" + fields + R"(,"objects":)" + objects + "}";
}

TEST(CoursePatternsTest, BadPatternsAreDroppedAndTheRestKept) {
    const std::string good = R"("lvl":0,"weight":1,"offset":0,"tail":500)";
    struct Case {
        const char* name;
        std::string element;
    };
    // Each case puts one bad element into the list, and it must be the only element dropped.
    const Case cases[] = {
        {"not an object", "5"},
        {"negative lvl", pattern(R"("lvl":-1,"weight":1,"offset":0,"tail":500)")},
        {"huge lvl", pattern(R"("lvl":2000000000,"weight":1,"offset":0,"tail":500)")},
        {"lvl past 63", pattern(R"("lvl":64,"weight":1,"offset":0,"tail":500)")},
        {"fractional lvl", pattern(R"("lvl":0.5,"weight":1,"offset":0,"tail":500)")},
        {"negative weight", pattern(R"("lvl":0,"weight":-3,"offset":0,"tail":500)")},
        {"weight as text", pattern(R"("lvl":0,"weight":"3","offset":0,"tail":500)")},
        {"weight past int", pattern(R"("lvl":0,"weight":1e20,"offset":0,"tail":500)")},
        {"missing offset", pattern(R"("lvl":0,"weight":1,"tail":500)")},
        {"negative tail", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":-5)")},
        {"offset past float", pattern(R"("lvl":0,"weight":1,"offset":1e300,"tail":500)")},
        {"name as number",
         R"({"name":5,"lvl":0,"weight":1,"offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})"},
        {"empty objects", pattern(good, "[]")},
        {"objects not a list", pattern(good, "{}")},
        {"t above 7", pattern(good, R"([{"t":8,"offset":0,"l":true}])")},
        {"t below 0", pattern(good, R"([{"t":-1,"offset":0,"l":true}])")},
        {"t as text", pattern(good, R"([{"t":"3","offset":0,"l":true}])")},
        {"negative gap", pattern(good, R"([{"t":3,"offset":-1,"l":true}])")},
        {"l as number", pattern(good, R"([{"t":3,"offset":0,"l":1}])")},
        {"gaps overflow", pattern(good, R"([{"t":3,"offset":3e38,"l":true},{"t":3,"offset":3e38,"l":true}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoursePatterns patterns;
        ASSERT_TRUE(
            patterns.parse("[" + c.element + "," + pattern(R"("lvl":0,"weight":4,"offset":0,"tail":500)") + "]"));
        ASSERT_EQ(patterns.levels().size(), 1u);
        EXPECT_EQ(patterns.levels()[0].patterns.size(), 1u);
        EXPECT_EQ(patterns.levels()[0].totalWeight, 4);
    }
}

// Whatever an archive holds, any 500 units of a course hold at most 24 objects: a pattern holds at most
// 8 objects per 500 units of its length and at most 8 within any 500 units of itself.
TEST(CoursePatternsTest, APatternTooDenseToPlayIsDropped) {
    // `count` objects of every kind in turn, at the gaps given (the last gap repeats).
    const auto objects = [](int count, std::vector<double> gaps) {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            const double gap = gaps[std::min<std::size_t>(static_cast<std::size_t>(i), gaps.size() - 1)];
            list.append(i > 0 ? "," : "")
                .append(R"({"t":)" + std::to_string(i % 8) + R"(,"offset":)" + std::to_string(gap) + R"(,"l":true})");
        }
        return list + "]";
    };
    struct Case {
        const char* name;
        std::string element;
        const char* dropped; // the reason logged, or null when the pattern is kept
    };
    // A pattern needs at least 62.5 units of length per object (500 / 8). The length is the offset
    // plus the gaps plus the tail.
    const Case cases[] = {
        {"one object in 62.5", pattern(R"("lvl":0,"weight":1,"offset":12.5,"tail":50)", objects(1, {0})), nullptr},
        {"one object in 62.4", pattern(R"("lvl":0,"weight":1,"offset":12.4,"tail":50)", objects(1, {0})),
         "it is 62.4 units long for 1 object (at least 62.5)"},
        {"one object, no length", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)", objects(1, {0})),
         "it is 0 units long for 1 object (at least 62.5)"},
        {"two objects in 125 by their gaps",
         pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)", objects(2, {25, 100})), nullptr},
        {"8 at one spot in 500", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":500)", objects(8, {0})), nullptr},
        // The nearest float below 500: the figure shows why it is refused.
        {"8 in 499.99997", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":499.99997)", objects(8, {0})),
         "it is 499.99997 units long for 8 objects (at least 500)"},
        {"16000 at one spot, no length", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)", objects(16000, {0})),
         "it is 0 units long for 16000 objects (at least 1000000)"},
        {"9 at one spot, long enough", pattern(R"("lvl":0,"weight":1,"offset":0,"tail":562.5)", objects(9, {0})),
         "9 objects within 500 units (at most 8)"},
        {"the 9th exactly 500 after the 1st",
         pattern(R"("lvl":0,"weight":1,"offset":0,"tail":62.5)", objects(9, {0, 62.5})), nullptr},
        {"the 9th 499.5 after the 1st",
         pattern(R"("lvl":0,"weight":1,"offset":0,"tail":100)", objects(9, {0, 62.4375})),
         "9 objects within 500 units (at most 8)"},
        {"8 at 0 and 8 at 500",
         pattern(R"("lvl":0,"weight":1,"offset":0,"tail":500)", objects(16, {0, 0, 0, 0, 0, 0, 0, 0, 500, 0})),
         nullptr},
        // 4 at 0, then 5 at 600 and 4 at 1000: only the window past the first cluster holds 9.
        {"9 in a later stretch",
         pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)", objects(13, {0, 0, 0, 0, 600, 0, 0, 0, 0, 400, 0})),
         "9 objects within 500 units (at most 8)"},
    };
    std::string lines;
    gale::detail::setLogObserver([&lines](std::string_view line) { lines += line; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        CoursePatterns patterns;
        ASSERT_TRUE(
            patterns.parse("[" + pattern(R"("lvl":0,"weight":4,"offset":0,"tail":500)") + "," + c.element + "]"));
        ASSERT_EQ(patterns.levels().size(), 1u);
        EXPECT_EQ(patterns.levels()[0].patterns.size(), c.dropped ? 1u : 2u);
        EXPECT_EQ(patterns.levels()[0].totalWeight, c.dropped ? 4 : 5);
        if (c.dropped) {
            EXPECT_EQ(lines, std::string("MapManager: pattern 1 dropped: ") + c.dropped + "\n");
        }
    }
    gale::detail::setLogObserver({});
}

// A list of thousands of bad patterns logs the first few and a count for each reason, each line naming
// the list, and the same text parsed again by the same reader (the stored archive at the next run
// start) logs them no more, whatever it is named then.
TEST(CoursePatternsTest, ManyDroppedPatternsAreLoggedInAFewLinesOnce) {
    const std::string zeroLength = pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)");
    const std::string badWeight = pattern(R"("lvl":0,"weight":-1,"offset":0,"tail":500)");
    // One good pattern, then 5000 too short and 7 with a bad weight.
    std::string list = "[" + pattern(R"("lvl":0,"weight":1,"offset":0,"tail":500)");
    for (int i = 0; i < 5000; ++i) {
        list += "," + zeroLength;
    }
    for (int i = 0; i < 7; ++i) {
        list += "," + badWeight;
    }
    list += "]";
    std::vector<std::string> lines;
    gale::detail::setLogObserver([&lines](std::string_view line) { lines.emplace_back(line); });
    CoursePatterns patterns;
    // The second argument names the list in each logged line.
    ASSERT_TRUE(patterns.parse(list, "d3.json"));
    // Three drops are logged one by one, and the rest are counted by reason: 5000 - 3 = 4997 too
    // short, plus the 7 with a bad weight.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "MapManager: d3.json: pattern 1 dropped: it is 0 units long for 1 object (at least 62.5)\n",
                         "MapManager: d3.json: pattern 2 dropped: it is 0 units long for 1 object (at least 62.5)\n",
                         "MapManager: d3.json: pattern 3 dropped: it is 0 units long for 1 object (at least 62.5)\n",
                         "MapManager: d3.json: 7 more patterns dropped: weight is not a whole number >= 0\n",
                         "MapManager: d3.json: 4997 more patterns dropped: too short for its objects\n",
                     }));
    lines.clear();
    // The same text under another name logs nothing, yet it is still parsed and its good pattern
    // kept.
    ASSERT_TRUE(patterns.parse(list, "d4.json"));
    EXPECT_TRUE(patterns.isUsable());
    EXPECT_EQ(patterns.levels()[0].patterns.size(), 1u);
    EXPECT_TRUE(lines.empty()) << lines.front();
    // Another text is logged; a new reader (a new launch) logs the first text once more.
    ASSERT_TRUE(patterns.parse("[" + badWeight + "," + zeroLength + "]"));
    EXPECT_EQ(lines.size(), 2u);
    lines.clear();
    CoursePatterns fresh;
    // A new reader starts with nothing remembered, so the first text logs its five lines again.
    ASSERT_TRUE(fresh.parse(list));
    EXPECT_EQ(lines.size(), 5u);
    gale::detail::setLogObserver({});
}

// Readers sharing one CourseDropReports (the download's check and the run start) log a list's drops
// once between them. Only lists with drops take one of the 16 places: clean lists read meanwhile leave
// it remembered, 16 other lists with drops push it out.
TEST(CoursePatternsTest, ReadersSharingReportsLogAListsDropsOnce) {
    // Each tail gives a distinct text, and a dropping list also carries one zero-length pattern.
    const auto list = [](int tail, bool dropping) {
        return "[" + pattern(R"("lvl":0,"weight":1,"offset":0,"tail":)" + std::to_string(500 + tail)) +
               (dropping ? "," + pattern(R"("lvl":0,"weight":1,"offset":0,"tail":0)") : std::string()) + "]";
    };
    std::size_t lines = 0;
    gale::detail::setLogObserver([&lines](std::string_view) { ++lines; });
    const auto linesOf = [&lines](CoursePatterns& reader, const std::string& text) {
        lines = 0;
        EXPECT_TRUE(reader.parse(text));
        return lines;
    };
    // Both readers hold the same reports object, so a drop logged by one is known to the other.
    const auto reports = std::make_shared<CourseDropReports>();
    CoursePatterns check(reports);
    CoursePatterns run(reports);
    const std::string first = list(0, true);
    EXPECT_EQ(linesOf(check, first), 1u);
    // The run reader meets a text the check reader already logged.
    EXPECT_EQ(linesOf(run, first), 0u);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(linesOf(run, list(i, false)), 0u);
    }
    EXPECT_EQ(linesOf(check, first), 0u);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(linesOf(run, list(i, true)), 1u);
    }
    EXPECT_EQ(linesOf(check, first), 1u);
    gale::detail::setLogObserver({});
}

// A pattern or object missing any key is dropped, except for the name, which is then empty.
TEST(CoursePatternsTest, EveryKeyButTheNameIsRequired) {
    struct Case {
        const char* missing;
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        {"nothing", R"({"lvl":0,"weight":1,"name":"n","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})",
         true},
        {"name", R"({"lvl":0,"weight":1,"offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})", true},
        {"name (null)",
         R"({"lvl":0,"weight":1,"name":null,"offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})", true},
        {"lvl", R"({"weight":1,"name":"n","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})", false},
        {"weight", R"({"lvl":0,"name":"n","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})", false},
        {"offset", R"({"lvl":0,"weight":1,"name":"n","tail":500,"objects":[{"t":7,"offset":0,"l":true}]})", false},
        {"tail", R"({"lvl":0,"weight":1,"name":"n","offset":0,"objects":[{"t":7,"offset":0,"l":true}]})", false},
        {"objects", R"({"lvl":0,"weight":1,"name":"n","offset":0,"tail":500})", false},
        {"t", R"({"lvl":0,"weight":1,"name":"n","offset":0,"tail":500,"objects":[{"offset":0,"l":true}]})", false},
        {"an object's offset", R"({"lvl":0,"weight":1,"name":"n","offset":0,"tail":500,"objects":[{"t":7,"l":true}]})",
         false},
        {"l", R"({"lvl":0,"weight":1,"name":"n","offset":0,"tail":500,"objects":[{"t":7,"offset":0}]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        CoursePatterns patterns;
        ASSERT_TRUE(patterns.parse(std::string("[") + c.text + "]"));
        EXPECT_EQ(patterns.isUsable(), c.kept);
        if (c.kept) {
            // A missing or null name reads as an empty string.
            EXPECT_EQ(patterns.levels().at(0).patterns.at(0).name, c.missing == std::string("nothing") ? "n" : "");
        }
    }
}

TEST(CoursePatternsTest, APatternThatWouldLiftItsLevelsWeightPastIntIsDropped) {
    CoursePatterns patterns;
    std::string list = "[";
    // 2147483000 + 648 = 2147483648 is one past the int maximum, so that pattern is dropped.
    // Adding 647 reaches 2147483647 exactly.
    list.append(pattern(R"("lvl":0,"weight":2147483000,"offset":0,"tail":500)")).append(",");
    list.append(pattern(R"("lvl":0,"weight":648,"offset":0,"tail":500)")).append(",");
    list.append(pattern(R"("lvl":0,"weight":647,"offset":0,"tail":500)")).append("]");
    ASSERT_TRUE(patterns.parse(list));
    ASSERT_EQ(patterns.levels().size(), 1u);
    EXPECT_EQ(patterns.levels()[0].patterns.size(), 2u);
    EXPECT_EQ(patterns.levels()[0].totalWeight, 2147483647);
}

TEST(CoursePatternsTest, UsableOnlyWhenEveryLevelCanBeDrawn) {
    struct Case {
        const char* name;
        const char* text;
        bool parses;
        bool usable;
    };
    // A list can parse and still be unusable: no patterns, only zero weights, or a level missing
    // between others. The order of the elements does not matter.
    const Case cases[] = {
        {"not json", "[{", false, false},
        {"not a list", R"({"lvl":0})", false, false},
        {"too deep", nullptr, false, false},
        {"empty list", "[]", true, false},
        {"only zero weights",
         R"([{"lvl":0,"weight":0,"name":"z","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])", true,
         false},
        {"a gap at level 1",
         R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
             {"lvl":2,"weight":1,"name":"c","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])",
         true, false},
        {"levels 0 and 1",
         R"([{"lvl":1,"weight":1,"name":"b","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
             {"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])",
         true, true},
    };
    // 100,000 nested brackets: parse returns false for nesting this deep.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoursePatterns patterns;
        EXPECT_EQ(patterns.parse(c.text ? c.text : deep), c.parses);
        EXPECT_EQ(patterns.isUsable(), c.usable);
    }
}

TEST(CoursePatternsTest, DrawsCycleTheLevelsAndPickByWeight) {
    CoursePatterns patterns;
    ASSERT_TRUE(patterns.parse(R"([
        {"lvl":0,"weight":1,"name":"light","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
        {"lvl":0,"weight":3,"name":"heavy","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
        {"lvl":1,"weight":1,"name":"one","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
        {"lvl":2,"weight":1,"name":"two","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])"));
    GameRandom random(11);
    GameRandom mirror(11); // draws the same numbers, so each pick can be predicted
    for (int i = 0; i < 60; ++i) {
        const PatternConfig* drawn = patterns.nextPattern(random);
        ASSERT_NE(drawn, nullptr);
        // Draws cycle through the levels 0, 1, 2, 0 and so on.
        EXPECT_EQ(drawn->lvl, i % 3);
        // Level 0 weighs 1 + 3 = 4, and r % 4 == 0 picks "light", otherwise "heavy". The mirror
        // draws on every level, which keeps it in step only if each pick draws one number, even
        // from a level with one pattern.
        const int r = mirror.rand() % (i % 3 == 0 ? 4 : 1);
        if (i % 3 == 0) {
            EXPECT_EQ(drawn->name, r == 0 ? "light" : "heavy") << "r=" << r;
        }
    }
}

TEST(CoursePatternsTest, EmptyLevelsAreSkippedAndNoLevelsGiveNull) {
    CoursePatterns patterns;
    GameRandom random(3);
    // A reader that has parsed nothing has no levels and draws null.
    EXPECT_EQ(patterns.nextPattern(random), nullptr);
    ASSERT_TRUE(patterns.parse(R"([
        {"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
        {"lvl":2,"weight":0,"name":"zero","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]},
        {"lvl":3,"weight":1,"name":"d","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])"));
    // Levels run from 0 to 3. Level 1 has no pattern at all, and level 2 holds only a weight of
    // zero.
    ASSERT_EQ(patterns.levels().size(), 4u);
    EXPECT_TRUE(patterns.levels()[1].patterns.empty());
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(patterns.nextPattern(random)->lvl);
    }
    // Levels 1 and 2 are skipped, so the draws alternate between 0 and 3.
    EXPECT_EQ(drawn, (std::vector<int>{0, 3, 0, 3}));
    // After clear() no level is left, and the draw is null again.
    patterns.clear();
    EXPECT_EQ(patterns.nextPattern(random), nullptr);
}

} // namespace
