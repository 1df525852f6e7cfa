/*
 * Test file helpers built on std::filesystem. Fixture paths are rooted at the GALE_FIXTURES
 * environment variable, or else at tests/fixtures relative to the working folder. Whole files are
 * read and written in binary, and filesIn and writeFiles snapshot and restore one folder level
 * through readFile and writeFile. TempDir owns a uniquely named folder for its lifetime.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace gale::test {

std::string fixturePath(const std::string& name) {
    const char* root = std::getenv("GALE_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/" + name;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Errors are not reported: a failed folder creation is swallowed, and if the file cannot be
    // opened nothing is written.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TempDir::TempDir() {
    std::random_device device;
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    for (;;) {
        _path = base / ("gale-test-" + std::to_string(device()));
        // create_directory returns false when the name already exists, so a clash draws another
        // random number.
        if (std::filesystem::create_directory(_path, ec)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

Files filesIn(const std::filesystem::path& folder) {
    Files files;
    // Only the top level is read; subfolders are skipped, and a missing folder throws
    // filesystem_error from the iterator.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = readFile(entry.path());
        }
    }
    return files;
}

void writeFiles(const std::filesystem::path& folder, const Files& files) {
    for (const auto& [name, bytes] : files) {
        writeFile(folder / name, bytes);
    }
}

} // namespace gale::test
