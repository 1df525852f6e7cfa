// Helpers shared by every test suite: fixture paths, a temporary folder and whole-file helpers.
// Core only (the core part of the test support).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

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
