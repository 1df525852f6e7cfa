/*
 * Checks that sharedLibrary<Table>() resolves each symbol in a table's X-macro list from the file
 * named by kFileName, and returns the same table on later calls. A file or symbol that cannot be
 * found gives nullptr and one log line naming kName, even when eight threads ask at once.
 * sharedLibraryOrSilent<Table>() returns a reference instead: for a missing library, a table whose
 * functions give zero, null or empty text.
 */
#include "core/SharedLibrary.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Declared for their types only: no library defines them.
extern "C" int galeFunctionNoLibraryHas(int);
// The four return types (a number, a text, a pointer and nothing) are the kinds of answer
// SilentLibrary's silenced functions must give when the library is absent.
extern "C" int galeSilentNumber(const char*);
extern "C" const char* galeSilentText(int);
extern "C" void* galeSilentPointer();
extern "C" void galeSilentNothing(int*);

namespace gale {
namespace {

// Each X(member, symbol) pair names a table member and the C symbol bound to it, so zlib->crc
// calls crc32.
#define ZLIB_FUNCTIONS(X) X(version, zlibVersion) X(crc, crc32)
struct ZlibFunctions {
    static constexpr const char* kName = "zlib";
    static constexpr const char* kFileName = "libz.so.1";
    GALE_SHARED_LIBRARY_TABLE(ZLIB_FUNCTIONS)
    GALE_SHARED_LIBRARY_SILENCE(ZLIB_FUNCTIONS)
};

#define MISSING_LIBRARY_FUNCTIONS(X) X(version, zlibVersion)
struct MissingLibrary {
    static constexpr const char* kName = "Missing";
    static constexpr const char* kFileName = "libgale-missing-library.so.0";
    GALE_SHARED_LIBRARY_TABLE(MISSING_LIBRARY_FUNCTIONS)
};

// The library file is the one ZlibFunctions uses and only the second symbol is absent from it, so
// the failure comes from symbol lookup, not from loading.
#define MISSING_SYMBOL_FUNCTIONS(X) X(version, zlibVersion) X(missing, galeFunctionNoLibraryHas)
struct MissingSymbol {
    static constexpr const char* kName = "zlib (newer)";
    static constexpr const char* kFileName = "libz.so.1";
    GALE_SHARED_LIBRARY_TABLE(MISSING_SYMBOL_FUNCTIONS)
};

using test::LogLines;

TEST(SharedLibraryTest, ResolvesEveryFunctionOnceAndTheyWork) {
    LogLines log;
    const ZlibFunctions* zlib = sharedLibrary<ZlibFunctions>();
    ASSERT_NE(zlib, nullptr);
    EXPECT_STREQ(zlib->version(), ZLIB_VERSION);
    const unsigned char text[] = {'a', 'b', 'c'};
    EXPECT_EQ(zlib->crc(0, text, 3), 0x352441c2u); // CRC-32 of "abc"
    EXPECT_EQ(sharedLibrary<ZlibFunctions>(), zlib);
    // A successful resolve logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

// Many threads ask at once; the library is tried once and its failure logged once.
template <class Table> std::vector<const Table*> askFromThreads() {
    // Each slot starts at a non-null sentinel, so a thread that never stored its answer makes the
    // nullptr checks fail rather than pass.
    std::vector<const Table*> answers(8, reinterpret_cast<const Table*>(1));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& answer : answers) {
        threads.emplace_back([&go, &answer] {
            // Threads spin until go is set so that all eight call sharedLibrary at nearly the same
            // moment, which tests that the lookup and its log line happen once.
            while (!go.load()) {
            }
            answer = sharedLibrary<Table>();
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    return answers;
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionFailsWithOneLogLine) {
    LogLines log;
    for (const MissingLibrary* answer : askFromThreads<MissingLibrary>()) {
        EXPECT_EQ(answer, nullptr);
    }
    EXPECT_EQ(sharedLibrary<MissingLibrary>(), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("SharedLibrary: Missing is not available (libgale-missing-library.so.0"),
              std::string::npos)
        << log.lines()[0];

    for (const MissingSymbol* answer : askFromThreads<MissingSymbol>()) {
        EXPECT_EQ(answer, nullptr);
    }
    EXPECT_EQ(sharedLibrary<MissingSymbol>(), nullptr);
    ASSERT_EQ(log.lines().size(), 2u);
    // A missing symbol is reported as not usable, naming both the file and the symbol, unlike the
    // not-available message for a file that fails to load.
    EXPECT_EQ(log.lines()[1], "SharedLibrary: zlib (newer) is not usable: libz.so.1 has no galeFunctionNoLibraryHas\n");

    // The library a failed table shares stays usable through its own table.
    ASSERT_NE(sharedLibrary<ZlibFunctions>(), nullptr);
    EXPECT_STREQ(sharedLibrary<ZlibFunctions>()->version(), ZLIB_VERSION);
}

#define SILENT_FUNCTIONS(X)                                                                                            \
    X(number, galeSilentNumber) X(describe, galeSilentText) X(find, galeSilentPointer) X(leave, galeSilentNothing)
struct SilentLibrary {
    static constexpr const char* kName = "Silent";
    static constexpr const char* kFileName = "libgale-missing-library.so.0";
    GALE_SHARED_LIBRARY_TABLE(SILENT_FUNCTIONS)
    GALE_SHARED_LIBRARY_SILENCE(SILENT_FUNCTIONS)
};

// A missing library's silent table answers every call with nothing: zero, null, an empty text.
TEST(SharedLibraryTest, AMissingLibrarysSilentTableAnswersNothing) {
    LogLines log;
    const SilentLibrary& table = sharedLibraryOrSilent<SilentLibrary>();
    EXPECT_EQ(&table, &sharedLibraryOrSilent<SilentLibrary>()); // resolved once
    EXPECT_EQ(table.number("42"), 0);
    EXPECT_STREQ(table.describe(2), "");
    EXPECT_EQ(table.find(), nullptr);
    int untouched = 7;
    // A void function in the silent table does nothing with its argument, so the value stored
    // before the call stays.
    table.leave(&untouched);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(log.lines().size(), 1u); // the library's absence, once

    // A library that is there answers through its own functions.
    EXPECT_STREQ(sharedLibraryOrSilent<ZlibFunctions>().version(), ZLIB_VERSION);
}

} // namespace
} // namespace gale
