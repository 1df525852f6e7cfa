// MapManager - the course of a run: reads the day's (or all) patterns from the course archive
// "maps.dat", the downloaded copy in the writable folder first and the packaged one when that is
// missing or unusable, and hands out one pattern at a time. At launch it asks the course server for a
// newer archive. Handed its clock, random source, settings and download function; touches no platform.
#pragma once

#include "model/CoursePatterns.h"

#include "core/Services.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class GameClock;
class GameRandom;

/// The settings the course reads and writes.
class CourseSettings {
public:
    virtual ~CourseSettings() = default;
    /// "map_build": the build of the downloaded archive; `fallback` when none is stored.
    virtual int getMapBuild(int fallback) = 0;
    virtual void setMapBuild(int build) = 0;
    /// The newest build the update check refused (too large or unusable); `fallback` when none.
    virtual int getRefusedMapBuild(int fallback) = 0;
    virtual void setRefusedMapBuild(int build) = 0;
    /// `maps_server`: the course server's base address (scheme and host); empty for none.
    virtual std::string getMapsServer() = 0;
};

/// Fetches url in the background, at most maxBytes of it; when a reply that `accept` (called off the
/// main thread) takes has replaced the file at path, calls done(build) on the main thread; when a
/// numbered reply was refused (by `accept` or its size), refused(build) (PlatformBridge::downloadFile).
using CourseDownloadFunction =
    std::function<void(const std::string& url, const std::string& path, std::function<void(int)> done,
                       std::function<bool(const std::string&)> accept, std::size_t maxBytes,
                       std::function<void(int)> refused)>;

class MapManager {
public:
    struct Setup {
        const GameClock* clock = nullptr;   // not owned; outlives the manager
        GameRandom* random = nullptr;       // not owned
        CourseSettings* settings = nullptr; // not owned
        CourseDownloadFunction download;    // empty: no update check
        std::string writablePath;           // the downloaded archive's path
        std::string packagedPath;           // the packaged archive's path
    };

    /// Removes the temporary files a write of the downloaded archive left when it was killed midway.
    explicit MapManager(Setup setup);

    /// The installed instance (installed by the game's services at launch), or null.
    static MapManager* getInstance() { return gale::Service<MapManager>::get(); }

    /// Drops all levels and reads the weekday's entry (daily) or "all.json". A downloaded archive whose
    /// entry is unreadable or unusable is deleted, "map_build" becomes 0 and the packaged one is read.
    /// When that fails too there are no levels and nextPattern gives null.
    void load(bool daily);
    /// The next pattern (levels in turn, by weight within one); null when no pattern is loaded. Lives
    /// until the next load.
    const PatternConfig* nextPattern();

    /// Asks the course server for a newer archive; false (no request) when no server is set or there
    /// is no download function. Only an archive the reader would take (within its size and entry
    /// bounds, its eight entries usable) replaces the stored one; the check runs with the transfer,
    /// off the main thread, and shares the manager's memory of logged drops, so a list's drops are
    /// logged once in a launch, by the check or a run start, whichever reads it first. The build is
    /// stored only while this manager is still the installed one.
    bool checkForUpdate();
    /// The update URL for the stored build (default 1), or for the last refused build when that is
    /// newer, so that a refused archive is not fetched again; empty when no server is set.
    std::string updateUrl();
    /// A downloaded archive is in place: stores its build.
    void onDownloaded(int build);

    /// The downloaded archive when it exists, else the packaged one.
    std::string getMapsPath() const;
    const CoursePatterns& patterns() const { return _patterns; }

private:
    bool readEntry(const std::string& name, std::string& text);
    bool readEntryAt(const std::string& path, const std::string& name, std::string& text) const;
    void discardDownloadedMaps();

    Setup _setup;
    // Shared with _patterns and with the download's check, which may outlive the manager.
    std::shared_ptr<CourseDropReports> _dropReports;
    CoursePatterns _patterns; // after _dropReports, which it is made with
};
