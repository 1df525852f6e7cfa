/*
 * Reads single entries of a ZIP archive held in memory by giving minizip callbacks over a byte
 * range, and checks a whole course archive by reading and parsing its eight entries. Each read
 * opens the archive afresh and locates the end record, allowing a full-length comment. It tests
 * the entry count, compression method and declared size before decompressing anything, then fills
 * a buffer of exactly that size. Failures are logged and answered with false.
 */
#include "model/CourseArchive.h"

#include "model/CoursePatterns.h"

#include "core/Log.h"

#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// minizip reads through these callbacks from a byte range instead of a file.
struct MemoryStream {
    // The archive bytes, possibly cut at the end record; they must outlive the minizip handle that
    // reads them.
    std::string_view bytes;
    // The next byte to read; seeking keeps it within the bytes, and reading never moves it past
    // them.
    ZPOS64_T position = 0;
};

// minizip looks for the end-of-central-directory record only in the last 65,535 bytes, so an archive
// comment of 65,514 bytes or more (the format allows 65,535) hides it. The reader gets the archive up to
// the end of that record instead: offsets count from the start, and the comment itself is never read,
// so nothing else changes. An archive whose last record's comment does not end exactly at its end is
// left as it is.
std::string_view upToEndRecord(std::string_view archive) {
    constexpr std::size_t kRecord = 22;
    constexpr std::size_t kMaxComment = 0xffff;
    if (archive.size() < kRecord) {
        return archive;
    }
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(archive[at]); };
    // The lowest offset a record could start at: 0 for a 100-byte archive, and 100,000 - 22 -
    // 65,535 = 34,443 for a 100,000-byte one.
    const std::size_t lowest = archive.size() - kRecord - std::min(archive.size() - kRecord, kMaxComment);
    // Scans backward from the last place a whole record fits, so the record nearest the end is
    // tried first.
    for (std::size_t at = archive.size() - kRecord + 1; at-- > lowest;) {
        if (archive.compare(at, 4, "PK\x05\x06") != 0) {
            continue;
        }
        // The comment length sits little-endian in the record's last two bytes.
        const std::size_t comment = byte(at + 20) | static_cast<std::size_t>(byte(at + 21)) << 8;
        if (at + kRecord + comment == archive.size()) {
            return archive.substr(0, at + kRecord);
        }
    }
    return archive;
}

// Hands back the opaque pointer, the MemoryStream, which minizip then passes as the stream to
// every other callback.
voidpf ZCALLBACK openMemory(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    // Clamped so a position at or past the end reads nothing rather than underflowing.
    const ZPOS64_T left = memory->bytes.size() - std::min<ZPOS64_T>(memory->position, memory->bytes.size());
    const auto count = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
    if (count > 0) {
        std::memcpy(buffer, memory->bytes.data() + memory->position, count);
        memory->position += count;
    }
    return count;
}

// Writing is refused by reporting no bytes written.
uLong ZCALLBACK writeMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    const ZPOS64_T size = memory->bytes.size();
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = memory->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = size;
        break;
    default:
        return -1;
    }
    // The offset is tested on its own first so base + offset cannot wrap; a seek past the end
    // fails and leaves the position where it was.
    if (offset > size || base + offset > size) {
        return -1;
    }
    memory->position = base + offset;
    return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf) {
    return 0;
}

// No callback keeps an error state, so none is ever reported.
int ZCALLBACK errorMemory(voidpf, voidpf) {
    return 0;
}

// Closes the archive handle on every return path of the reader.
struct UnzCloser {
    void operator()(unzFile zip) const { unzClose(zip); }
};
using UnzHandle = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzCloser>;

// The methods the ZIP format names that a course maker's tool may pick, for the refusal's line.
std::string compressionName(uLong method) {
    const std::string number = "method " + std::to_string(method);
    switch (method) {
    case 12:
        return "bzip2 (" + number + ")";
    case 14:
        return "LZMA (" + number + ")";
    default:
        return number;
    }
}

// The entries isUsableCourseArchive checks, in the order it checks them.
const char* const kEntryNames[] = {"all.json", "d1.json", "d2.json", "d3.json",
                                   "d4.json",  "d5.json", "d6.json", "d7.json"};

} // namespace

std::string courseEntryName(bool daily, int weekday) {
    if (!daily) {
        return "all.json";
    }
    // Any int fits in 32 bytes together with the surrounding text.
    char name[32];
    std::snprintf(name, sizeof name, "d%d.json", weekday);
    return name;
}

// Sunday's 0 becomes 7; Monday 1 to Saturday 6 pass through unchanged.
int courseWeekday(int tmWeekday) {
    return tmWeekday == 0 ? 7 : tmWeekday;
}

bool readCourseEntry(std::string_view archive, const std::string& name, std::string& out) {
    out.clear();
    // The reader sees the archive cut at its end record, so minizip finds that record even behind
    // a 65,535-byte comment.
    MemoryStream memory{upToEndRecord(archive), 0};
    zlib_filefunc64_def functions{openMemory, readMemory,  writeMemory, tellMemory,
                                  seekMemory, closeMemory, errorMemory, &memory};
    UnzHandle zip(unzOpen2_64("course archive", &functions));
    if (!zip) {
        gale::log("MapManager: the course archive is not a ZIP archive");
        return false;
    }
    unz_global_info64 global{};
    // The count is tested before any search, because locating an entry walks the central directory
    // one entry at a time.
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry > kMaxCourseArchiveEntries) {
        gale::log("MapManager: the course archive lists %llu entries (at most %u allowed)",
                  static_cast<unsigned long long>(global.number_entry), kMaxCourseArchiveEntries);
        return false;
    }
    // The 1 asks minizip for a case-sensitive match of the exact name.
    if (unzLocateFile(zip.get(), name.c_str(), 1) != UNZ_OK) {
        gale::log("MapManager: the course archive has no entry %s", name.c_str());
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        gale::log("MapManager: the course archive's entry %s is damaged", name.c_str());
        return false;
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        gale::log("MapManager: the course archive's entry %s is compressed with %s; only stored and deflated "
                  "entries are read",
                  name.c_str(), compressionName(info.compression_method).c_str());
        return false;
    }
    // The size is the one the directory claims; it bounds the buffer, and the reads below must
    // fill it exactly.
    if (info.uncompressed_size == 0 || info.uncompressed_size > kMaxCourseEntrySize) {
        gale::log("MapManager: the course archive's entry %s has %llu bytes (1 to %zu allowed)", name.c_str(),
                  static_cast<unsigned long long>(info.uncompressed_size), kMaxCourseEntrySize);
        return false;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        gale::log("MapManager: the course archive's entry %s cannot be opened", name.c_str());
        return false;
    }
    // Filled by repeated reads, since one read may return fewer bytes than asked; a zero or
    // negative result ends the loop.
    std::string bytes(static_cast<std::size_t>(info.uncompressed_size), '\0');
    std::size_t total = 0;
    while (total < bytes.size()) {
        const int read =
            unzReadCurrentFile(zip.get(), bytes.data() + total, static_cast<unsigned>(bytes.size() - total));
        if (read <= 0) {
            break;
        }
        total += static_cast<std::size_t>(read);
    }
    // Closing checks the CRC once the whole entry was read.
    const int closed = unzCloseCurrentFile(zip.get());
    // An entry that ends before its claimed size leaves total short; on every failure out stays
    // empty.
    if (total != bytes.size() || closed != UNZ_OK) {
        gale::log("MapManager: the course archive's entry %s is truncated or damaged", name.c_str());
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool isUsableCourseArchive(std::string_view archive, std::shared_ptr<CourseDropReports> reports) {
    // One parser for all entries: an entry the same as one before logs its dropped patterns no more.
    CoursePatterns patterns(std::move(reports));
    // Stops at the first entry that fails; each entry must also leave every level with a positive
    // total weight.
    for (const char* name : kEntryNames) {
        std::string text;
        if (!readCourseEntry(archive, name, text) || !patterns.parse(text, name) || !patterns.isUsable()) {
            gale::log("MapManager: the course archive is not usable (entry %s)", name);
            return false;
        }
    }
    return true;
}
