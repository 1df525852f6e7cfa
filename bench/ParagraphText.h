// The paragraph the label benchmarks lay out: eight words repeated to `length` characters, the first
// letter replaced by `variant`, so two variants are two different texts of the same shape.
#pragma once

#include <string>

namespace gale::bench {

inline std::string paragraph(int length, char variant) {
    static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "tarrowind", "rope", "pole"};
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < length; ++i) {
        text += kWords[i % 8];
        text += ' ';
    }
    text.resize(static_cast<std::size_t>(length));
    text[0] = variant;
    return text;
}

} // namespace gale::bench
