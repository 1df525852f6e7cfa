// StringUtils - small text helpers shared across the engine: number parsing, formatting and the
// UTF-8/UTF-16 conversions labels need. Stateless; depends on nothing but the C++ library.
#pragma once

namespace gale {
namespace utils {

/// Converts text to a double keeping at most 7 digits after the decimal point; only the first 256
/// characters count. A null pointer gives 0.0; text without a leading number gives what `atof` gives.
double atof(const char* text);

} // namespace utils
} // namespace gale
