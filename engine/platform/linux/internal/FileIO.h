// Whole-file reads and atomic whole-file writes for the platform's property lists and settings store.
// A write goes to a temporary file in the destination's folder, is flushed to disk and then renamed
// over the destination, so a crash leaves the old file or the new one, never a torn one.
#pragma once

#include <string>
#include <string_view>

namespace gale::detail {

/// Reads a whole regular file into out. False (out emptied) when it is missing, not a regular file
/// or unreadable; an empty file reads as true with an empty out.
bool readWholeFile(const std::string& path, std::string& out);

/// Replaces path with contents atomically (temporary file, fsync, rename). False on any error, logged
/// once; the destination is then untouched and no temporary file stays behind.
bool writeFileAtomically(const std::string& path, std::string_view contents);

/// Makes the folder and every missing parent with the given mode; true when it exists afterwards.
bool makeDirectories(const std::string& path, unsigned mode);

} // namespace gale::detail
