/*
 * Builds course archives for tests. makeZip writes named texts into a temporary ZIP through
 * minizip and returns the file's bytes, and the entry builders fill such archives with JSON
 * pattern lists. installCourse writes an archive into a folder and registers a MapManager that
 * reads it as its packaged course. That manager gets settings which answer every build query with
 * its fallback, store nothing and return an empty server.
 */
#include "game/support/CourseZip.h"

#include "model/MapManager.h"
#include "support/TestSupport.h"

#include "core/Services.h"

#include <zip.h>

namespace gametest {

std::string makeZip(const ZipEntries& entries, bool deflate) {
    gale::test::TempDir dir;
    const std::string path = dir.file("archive.zip");
    // The file sits in `dir`, and its bytes are read back before `dir` leaves scope at the return.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, text] : entries) {
        zip_fileinfo info{};
        // With deflate off, method 0 and level 0 store the entry uncompressed. The final 1 asks
        // for ZIP64 headers.
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                              deflate ? Z_DEFAULT_COMPRESSION : 0, 1);
        // The size is cast to unsigned, so each entry must fit in that range.
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return gale::test::readFile(path);
}

// Fixed offset 100 and tail 50, with one object of type 7 at offset 10. The name is inserted
// unescaped, so it must not contain quotes.
std::string coinPattern(int lvl, int weight, const std::string& name) {
    return R"({"lvl":)" + std::to_string(lvl) + R"(,"weight":)" + std::to_string(weight) + R"(,"name":")" + name +
           R"(","offset":100,"tail":50,"objects":[{"t":7,"offset":10,"l":true}]})";
}

ZipEntries sameEveryDay(const std::string& text) {
    ZipEntries entries;
    for (const char* name : {"all", "d1", "d2", "d3", "d4", "d5", "d6", "d7"}) {
        entries.emplace_back(std::string(name) + ".json", text);
    }
    return entries;
}

ZipEntries usableEntries() {
    ZipEntries entries;
    for (const char* name : {"all", "d1", "d2", "d3", "d4", "d5", "d6", "d7"}) {
        entries.emplace_back(std::string(name) + ".json",
                             "[" + coinPattern(0, 1, name) + "," + coinPattern(1, 2, name) + "]");
    }
    return entries;
}

namespace {
class NoCourseSettings final : public CourseSettings {
public:
    int getMapBuild(int fallback) override { return fallback; }
    int getRefusedMapBuild(int fallback) override { return fallback; }
    void setRefusedMapBuild(int) override {}
    void setMapBuild(int) override {}
    std::string getMapsServer() override { return {}; }
};
NoCourseSettings s_noSettings;
} // namespace

void installCourse(const ZipEntries& entries, const std::string& folder, const GameClock& clock,
                   GameRandom& random) {
    const std::string path = folder + "/course.dat";
    gale::test::writeFile(path, makeZip(entries));
    MapManager::Setup setup;
    setup.clock = &clock;
    setup.random = &random;
    setup.settings = &s_noSettings;
    setup.packagedPath = path;
    gale::Service<MapManager>::install("MapManager", new MapManager(setup));
}

// `entries` is taken by value. The first entry with a matching name has its text replaced.
// Otherwise the new pair is appended at the end.
ZipEntries withEntry(ZipEntries entries, const std::string& name, const std::string& text) {
    for (auto& entry : entries) {
        if (entry.first == name) {
            entry.second = text;
            return entries;
        }
    }
    entries.emplace_back(name, text);
    return entries;
}

} // namespace gametest
