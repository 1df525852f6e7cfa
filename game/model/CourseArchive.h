// CourseArchive - the course archive "maps.dat": a ZIP of JSON pattern lists, "all.json" for random
// mode and "d1.json" (Monday) to "d7.json" (Sunday) for daily mode. Reads entries from archive bytes
// held in memory, so a downloaded body can be checked before it is written. An archive may come from
// the network: its sizes are never trusted with memory. Depends on core, minizip and zlib.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CourseDropReports;

/// Largest entry, uncompressed, that is read; a larger one counts as unreadable.
constexpr std::size_t kMaxCourseEntrySize = 1024 * 1024;
/// Largest archive file that is read at all, and the largest download of one.
constexpr std::size_t kMaxCourseArchiveSize = 16 * 1024 * 1024;
/// Most entries an archive may list; finding an entry costs time in their number.
constexpr unsigned kMaxCourseArchiveEntries = 64;

/// "all.json", or "d<weekday>.json" in daily mode (weekday 1 Monday ... 7 Sunday).
std::string courseEntryName(bool daily, int weekday);

/// The day number of a C library weekday (0 Sunday ... 6 Saturday): Monday 1 ... Sunday 7.
int courseWeekday(int tmWeekday);

/// One entry (exact name) of the ZIP archive in `archive` into `out`. False (out emptied), with a log
/// line, when the bytes are not a ZIP, list over kMaxCourseArchiveEntries entries, the entry is
/// missing, neither stored nor deflated (the line names its method), empty, over kMaxCourseEntrySize,
/// truncated or fails its checksum. An archive comment may take the format's full 65,535 bytes.
bool readCourseEntry(std::string_view archive, const std::string& name, std::string& out);

/// True when all eight entries read and each parses into patterns with which every draw succeeds
/// (the check a downloaded archive must pass before it replaces the stored one). Patterns the parse
/// drops, those too dense to play among them, do not count; a list whose drops `reports` has seen
/// (an earlier entry's, or the course's when the manager's are handed in) logs them no more. Without
/// `reports` the check remembers the lists it logged on its own.
bool isUsableCourseArchive(std::string_view archive, std::shared_ptr<CourseDropReports> reports = nullptr);
