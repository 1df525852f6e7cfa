// FuzzSupport - what the fuzz targets share: a private scratch folder for targets whose input must
// come from a file (ZIP archives, the settings store). Header-only; depends on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace gale::fuzz {

/// A folder made once per process (in /dev/shm when there is one, else the temporary folder) and
/// removed with its contents at exit. Ends with a slash.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path(error);
        std::string pattern = (base / "gale-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern + "/";
    }();
    return folder;
}

/// Empties the scratch folder, so no input sees what an earlier one left.
inline void clearScratchFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
}

/// Writes the bytes to scratchFolder() + name, replacing any old file; answers the full path.
inline std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

/// The whole file scratchFolder() + name; empty when it cannot be read.
inline std::string readScratchFile(const std::string& name) {
    std::ifstream in(scratchFolder() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace gale::fuzz
