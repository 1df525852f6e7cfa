#include "app/linux/SystemVersion.h"

#include <cctype>

namespace {

// The next number of a version text from `i` on: its digits, up to the next '.'.
long nextVersionNumber(const std::string& text, std::size_t& i) {
    long value = 0;
    bool digits = true;
    for (; i < text.size() && text[i] != '.'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            digits = false;
        } else if (digits && value < 1'000'000'000) {
            value = value * 10 + (c - '0');
        }
    }
    if (i < text.size()) {
        ++i; // the dot
    }
    return value;
}

} // namespace

int compareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const long x = nextVersionNumber(a, i);
        const long y = nextVersionNumber(b, j);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}
