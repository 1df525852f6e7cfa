// Helpers shared by every test suite: fixture paths, a temporary folder, whole-file helpers and the
// log lines written during a test.
// Core only (the core part of the test support).
#pragma once

#include "core/Log.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gale::test {

/// Full path of a file under tests/fixtures.
std::string fixturePath(const std::string& name);

/// Writes bytes as the whole file at path, making its missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
/// The whole file at path; "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// count bytes drawn from a fixed seed.
std::string randomBytes(std::size_t count, unsigned seed);

/// The regular files of a folder by name, with their bytes: what a test saw there at one moment.
using Files = std::map<std::string, std::string>;
Files filesIn(const std::filesystem::path& folder);
/// Writes each of files into folder.
void writeFiles(const std::filesystem::path& folder, const Files& files);

/// Keeps every log line written while it lives (through the log's observer, one at a time).
class LogLines {
public:
    LogLines() {
        detail::setLogObserver([this](std::string_view line) { _lines.emplace_back(line); });
    }
    ~LogLines() { detail::setLogObserver({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    const std::vector<std::string>& lines() const { return _lines; }
    /// Whether some line holds `text`.
    bool contains(std::string_view text) const {
        for (const std::string& line : _lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> _lines;
};

/// A fresh empty folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

} // namespace gale::test
