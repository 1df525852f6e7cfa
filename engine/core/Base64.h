// Base64 - decoding of the standard base64 alphabet (RFC 4648) with "=" closing the data, as used
// for texture data embedded in property lists. Stateless; depends on nothing but the C library.
#pragma once

namespace gale {

/// Decodes `inLength` bytes of base64 text into a new buffer, which *out receives; the caller owns it
/// and frees it with `free`. Returns the decoded length. Bytes outside the alphabet are skipped and
/// "=" ends the data. On a decoding error, a failed allocation or an empty result, *out is null and
/// the result 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

/// Decodes into `output`, writing at most `outputCapacity` bytes; *outputLength receives the count
/// written. Returns 0 on success and 1 on error: a final group of one character before "=", or
/// output that would not fit. A partial group not closed by "=" is dropped silently.
/// (length / 4) * 3 + 3 bytes always suffice.
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int outputCapacity, unsigned int* outputLength);

} // namespace gale
