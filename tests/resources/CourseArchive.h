// CourseArchive - reading the course archive's ZIP entries and checking a course entry: the rules the
// game's loader enforces (valid) and the spacing that keeps every pattern passable (passable).
#pragma once

#include <map>
#include <string>

namespace gale::test {

/// Every file entry of the ZIP at path, by name; false when the archive cannot be read.
bool readZipEntries(const std::string& path, std::map<std::string, std::string>& entries);

/// A JSON array of patterns; each with an integer "lvl" >= 0, an integer "weight" > 0 or 0, a string
/// "name", finite "offset" and "tail" >= 0, and a non-empty "objects" array of {"t": 0-7, "offset" >= 0,
/// "l": bool}, at most 8 objects per 500 of its length and within any 500 of it; every level from 0 to the
/// highest has a pattern of positive weight. why: the first fault.
bool validCourseEntry(const std::string& json, std::string* why);

/// Hazards at least 150 px apart (also from one pattern into any next one), electric balls at least
/// 300 px apart (a jump covers about 135 px), and level 0 patterns starting 500 px or more in.
bool passableCourseEntry(const std::string& json, std::string* why);

} // namespace gale::test
