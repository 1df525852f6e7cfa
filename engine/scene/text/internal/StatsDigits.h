// StatsDigits - the built-in PNG the director's statistics labels read their digits from.
#pragma once

namespace gale::detail {

const unsigned char* getFPSImageData();
/// The PNG's real length in bytes.
unsigned int getFPSImageDataLength();

} // namespace gale::detail
