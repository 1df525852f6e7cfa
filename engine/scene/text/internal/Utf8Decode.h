// Utf8Decode - the strict UTF-8 to UTF-16 decoding labels run on every text change, into a string
// the caller keeps, so a text no longer than the last one allocates nothing.
#pragma once

#include <string>

namespace gale::detail {

/// Decodes `utf8` into `out` (cleared first, its storage kept): the same result as
/// StringUtils::UTF8ToUTF16: an embedded zero byte ends the text, though the bytes after it must be
/// well-formed too. False for ill-formed or truncated
/// input (out then holds the units decoded before the fault).
bool decodeUTF8(const std::string& utf8, std::u16string& out);

} // namespace gale::detail
