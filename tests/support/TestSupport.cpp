#include "support/TestSupport.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace gale::test {

std::string fixturePath(const std::string& name) {
    const char* root = std::getenv("GALE_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/" + name;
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
        if (std::filesystem::create_directory(_path, ec)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

} // namespace gale::test
