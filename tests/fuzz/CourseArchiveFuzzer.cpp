// The course archive and its pattern lists: the input is read both as archive bytes (every entry
// checked, as a downloaded archive is) and as one entry's JSON text, whose patterns are then drawn.
// It is also the "x-build" header value of the download that brings an archive, whose build number
// must be the value's digits exactly.
#include "bridge/CourseDownload.h"
#include "model/CourseArchive.h"
#include "model/CoursePatterns.h"
#include "support/GameRandom.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A build number is the value's digits, spaces and tabs around them allowed: nothing else, in range.
void checkBuildNumber(std::string_view value) {
    const std::optional<int> build = gale::bridge::buildNumberOf(value);
    const std::size_t first = value.find_first_not_of(" \t");
    const std::size_t last = value.find_last_not_of(" \t");
    std::string_view digits =
        first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!allDigits) {
        if (build) {
            std::abort();
        }
        return;
    }
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    const std::string max = std::to_string(INT_MAX);
    const bool inRange = digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
    if (inRange != build.has_value() || (build && std::to_string(*build) != digits)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkBuildNumber(bytes);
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
