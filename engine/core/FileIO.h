// FileIO - whole-file reads, atomic whole-file writes (property lists, the settings store, saved images), files kept in
// two copies (the stores) and folder creation. A write goes to a temporary file in the destination's folder, is flushed
// to disk and then renamed over the destination, so a crash leaves the old file or the new one, never a torn one. The
// reads touch no shared state, so any thread may call them (the texture loader does). POSIX; depends on core's Data and
// the C library.
#pragma once

#include "core/Data.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gale {

/// Reads a whole regular file into out. False (out emptied) when it is missing, not a regular file
/// or unreadable; an empty file reads as true with an empty out.
bool readWholeFile(const std::string& path, std::string& out);

/// Reads a whole regular file of at most maxBytes into out, as readWholeFile does. A larger file is not
/// read: it is renamed aside (setFileAside), logged in one line, and the result is false as for a
/// missing file. For the small files read at launch, where a huge one can only be damage.
bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& out);

/// Renames path to the first free name of "<path>.bad", "<path>.bad.1", ... "<path>.bad.99", never
/// over an existing file (an earlier one stays for inspection). A file whose bytes one of those names
/// holds already is removed instead, and when all hundred are taken the one set aside first (by its
/// status change time) makes room. Answers the name that holds the file now, or empty when it stays in
/// place; *madeRoom (when given) says whether that name's earlier copy was replaced, for the log line.
std::string setFileAside(const std::string& path, bool* madeRoom = nullptr);
/// Keeps the bytes of the file at path under a name of the same series, leaving path in place, as
/// setFileAside names it (no new name for bytes kept already; at the bound the oldest makes room).
/// The copy is a hard link where the file system has them: it stays the file as it was only while path
/// is replaced by a rename (as writeFileAtomically does), never written in place. Elsewhere, and when
/// the oldest makes room, the bytes are copied (an atomic write of that name). Answers the copy's name, or
/// empty when none was made, and *madeRoom as setFileAside does.
std::string keepCopyAside(const std::string& path, bool* madeRoom = nullptr);
/// What a log line adds after that name when *madeRoom: the bytes the name held before are gone.
inline constexpr const char* kAsideMadeRoomNote = ", replacing the oldest copy kept aside, which that name held";

/// Reads a whole regular file into a malloc'd buffer (the caller frees it with std::free) with `spare`
/// uninitialised bytes after the content, and its length in *size. Null with *size 0 when the file is
/// missing, not a regular file (a folder opens fine on Linux, a FIFO would block), unreadable or empty.
unsigned char* readRegularFile(const std::string& path, std::size_t spare, std::int64_t* size);

/// The whole regular file at path, handed to Data without a copy; null Data as for readRegularFile.
Data readFileData(const std::string& path);

/// Replaces path with contents atomically (temporary file, fsync, rename). Only a regular file or
/// nothing is replaced: a folder, device node or FIFO at path, or a symbolic link to one, is refused
/// (a link to a regular file, or to nothing, is itself replaced). False on any error, logged once; the
/// destination is then untouched and no temporary file stays behind.
bool writeFileAtomically(const std::string& path, std::string_view contents);

/// The names an atomic write of one destination uses, worked out once for a file that is written again
/// and again (a save), so that a write that succeeds allocates nothing.
struct AtomicWriteNames {
    std::string path;      // the destination
    std::string folder;    // synced after the rename: the path's folder with its slash, or "."
    std::string temporary; // the temporary file's name; its last six characters change at each write
};
AtomicWriteNames atomicWriteNames(const std::string& path);
/// writeFileAtomically(names.path, contents), through the names made ahead.
bool writeFileAtomically(AtomicWriteNames& names, std::string_view contents);

/// A file kept in two separate copies, the file itself and "<file>.bak", with the names their atomic
/// writes use, made once.
struct BackedUpNames {
    AtomicWriteNames file;
    AtomicWriteNames backup;
};
BackedUpNames backedUpNames(const std::string& path);
/// Writes contents to the file, then the same bytes to its backup, each atomically: once it returns
/// true two separate files hold contents, and a process killed at any point leaves each of them holding
/// this write or the one before (both whole). False (logged) when either could not be written; the file
/// may then hold contents already. With the names made ahead a write that succeeds allocates nothing.
bool writeFileAndBackup(BackedUpNames& names, std::string_view contents);

/// Removes the temporary files a write of path leaves beside it when the process dies mid-write
/// (".<name>.tmp." and six letters or digits; regular files only, nothing else in the folder), and those
/// of the copies of it kept aside (".<name>.bad.tmp.", ".<name>.bad.1.tmp." ... ".<name>.bad.99.tmp.",
/// written at the bound). Call it only while no write of path is under way. Answers how many were removed.
int removeStaleTemporaryFiles(const std::string& path);
/// The same for every file in a folder the program owns whole (its own numbered files): removes the
/// temporary files of any name's write there (".<any name>.tmp." and six letters or digits; regular
/// files only). Call it only while no write into the folder is under way. A missing folder removes none,
/// and so does a link in the folder's place (logged): what it leads to is not the program's.
int removeStaleTemporaryFilesIn(const std::string& folder);

/// Makes the folder and every missing parent with the given mode; true when it exists afterwards.
bool makeDirectories(const std::string& path, unsigned mode);

namespace detail {
/// A seam for tests: called with the destination after each step of an atomic write that changes the
/// folder (the temporary file written and synced; the rename), so that a test sees the files a kill at
/// that point leaves. An empty function removes it. Set it while no write runs.
void setWriteStepObserver(std::function<void(const std::string& path)> observer);
} // namespace detail

} // namespace gale
