// Helpers shared by every test suite: fixture paths, a temporary folder and whole-file helpers.
// Core only (the core part of the test support).
#pragma once

#include <filesystem>
#include <string>

namespace gale::test {

/// Full path of a file under tests/fixtures.
std::string fixturePath(const std::string& name);

/// Writes bytes as the whole file at path, making its missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
/// The whole file at path; "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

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
