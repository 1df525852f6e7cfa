#include "model/MapManager.h"

#include "model/CourseArchive.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"

#include "core/FileIO.h"
#include "core/Log.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

MapManager::MapManager(Setup setup)
    : _setup(std::move(setup)), _dropReports(std::make_shared<CourseDropReports>()), _patterns(_dropReports) {
    // A download's atomic write killed midway leaves its temporary file. The write runs on the main
    // thread, as this does, and none was started for this manager: none is under way.
    if (!_setup.writablePath.empty()) {
        if (const int stale = gale::removeStaleTemporaryFiles(_setup.writablePath); stale > 0) {
            gale::log("MapManager: removed %d temporary file(s) left by an interrupted download", stale);
        }
    }
}

std::string MapManager::getMapsPath() const {
    return isRegularFile(_setup.writablePath) ? _setup.writablePath : _setup.packagedPath;
}

void MapManager::load(bool daily) {
    _patterns.clear();
    int weekday = 1;
    if (daily && _setup.clock) {
        weekday = courseWeekday(_setup.clock->localTime(_setup.clock->now()).tm_wday);
    }
    std::string text;
    readEntry(courseEntryName(daily, weekday), text);
}

bool MapManager::readEntryAt(const std::string& path, const std::string& name, std::string& text) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxCourseArchiveSize) {
        gale::log("MapManager: [%s] cannot be read or is over %zu bytes", path.c_str(), kMaxCourseArchiveSize);
        return false;
    }
    std::string archive;
    if (!gale::readWholeFile(path, archive)) {
        gale::log("MapManager: [%s] cannot be read", path.c_str());
        return false;
    }
    return readCourseEntry(archive, name, text);
}

bool MapManager::readEntry(const std::string& name, std::string& text) {
    // The parse belongs to the read: an entry that reads but gives no usable course counts as unreadable.
    auto readAndParse = [&](const std::string& path) {
        if (readEntryAt(path, name, text) && _patterns.parse(text, name) && _patterns.isUsable()) {
            return true;
        }
        gale::log("MapManager: [%s] gives no usable course from %s", path.c_str(), name.c_str());
        _patterns.clear();
        return false;
    };
    if (isRegularFile(_setup.writablePath)) {
        if (readAndParse(_setup.writablePath)) {
            return true;
        }
        discardDownloadedMaps();
    }
    // The packaged archive is the last attempt: when it fails the course stays empty.
    return readAndParse(_setup.packagedPath);
}

void MapManager::discardDownloadedMaps() {
    std::error_code error;
    if (!std::filesystem::remove(_setup.writablePath, error) && error) {
        gale::log("MapManager: [%s] cannot be deleted: %s", _setup.writablePath.c_str(), error.message().c_str());
    }
    if (_setup.settings) {
        _setup.settings->setMapBuild(0);
    }
}

const PatternConfig* MapManager::nextPattern() {
    if (!_setup.random) {
        return nullptr;
    }
    return _patterns.nextPattern(*_setup.random);
}

std::string MapManager::updateUrl() {
    if (!_setup.settings) {
        return {};
    }
    const std::string server = _setup.settings->getMapsServer();
    if (server.empty()) {
        return {};
    }
    const int build = std::max(_setup.settings->getMapBuild(1), _setup.settings->getRefusedMapBuild(-1));
    return server + "/api/quorim/maps?v=1&b=" + std::to_string(build);
}

bool MapManager::checkForUpdate() {
    const std::string url = updateUrl();
    if (url.empty() || !_setup.download || _setup.writablePath.empty()) {
        return false;
    }
    _setup.download(
        url, _setup.writablePath,
        // The completion comes later, on the main thread: only the manager still installed takes it.
        [self = this](int build) {
            if (MapManager::getInstance() == self) {
                self->onDownloaded(build);
            }
        },
        // Runs on the transfer's thread: it touches nothing but the body and the thread-safe drop reports,
        // held by value since the transfer may outlive the manager.
        [reports = _dropReports](const std::string& body) {
            return body.size() <= kMaxCourseArchiveSize && isUsableCourseArchive(body, reports);
        },
        kMaxCourseArchiveSize,
        [self = this](int build) {
            if (MapManager::getInstance() == self && self->_setup.settings) {
                self->_setup.settings->setRefusedMapBuild(build);
            }
        });
    return true;
}

void MapManager::onDownloaded(int build) {
    if (_setup.settings) {
        _setup.settings->setMapBuild(build);
    }
}
