// The course archive and its pattern lists: the input is read both as archive bytes (every entry
// checked, as a downloaded archive is) and as one entry's JSON text, whose patterns are then drawn.
#include "model/CourseArchive.h"
#include "model/CoursePatterns.h"
#include "support/GameRandom.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    isUsableCourseArchive(bytes);
    std::string entry;
    if (readCourseEntry(bytes, "all.json", entry) && (entry.empty() || entry.size() > kMaxCourseEntrySize)) {
        std::abort();
    }

    CoursePatterns patterns;
    patterns.parse(bytes);
    GameRandom random(1);
    const bool usable = patterns.isUsable();
    for (int i = 0; i < 8; ++i) {
        const int level = patterns.levelCursor();
        const PatternConfig* pattern = patterns.nextPattern(random);
        if (usable && (!pattern || pattern->lvl != level)) {
            std::abort(); // a usable course draws every level in turn
        }
        if (pattern && (pattern->weight <= 0 || pattern->objects.empty() || !(pattern->length >= 0))) {
            std::abort();
        }
    }
    return 0;
}
