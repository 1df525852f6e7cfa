/*
 * Parses PVR (version 2 and 3), PKM, DDS and KTX texture containers from a byte buffer into a
 * ContainerImage. Each parser checks its header, maps a format code or tag to a source
 * PixelFormat, checks the sides and every length against the bytes present, then builds a
 * LevelPlan of per-level offsets, sizes and sides by halving. fillPVRLevels or fillBlockLevels
 * then does one of two things: it copies the payload into one buffer with levels pointing into it,
 * or it decodes each level in software. The `unpack` flag records whether the levels own their
 * arrays, so freeBuffers frees the right pointers, while release() hands them over without
 * freeing.
 */
#include "renderer/internal/CompressedContainers.h"

#include "core/Log.h"
#include "renderer/internal/TextureDecoders.h"

#include <cstdlib>
#include <cstring>

namespace gale::detail {

namespace {

// Fixed header lengths. Each parser refuses shorter input before it reads a field, which keeps the
// fixed offsets below inside the buffer.
constexpr std::size_t kPVRHeaderSize = 52;
constexpr std::size_t kDDSHeaderSize = 128;
constexpr std::size_t kKTXHeaderSize = 64;
// Compared with the first four bytes, read little-endian, to recognise a version 3 header.
constexpr std::uint32_t kPVRv3Version = 0x03525650;
// KTX stores this word at offset 12. It reads back unchanged through readLE32 only when the file
// was written little-endian, the only byte order parseKTX accepts.
constexpr std::uint32_t kKTXEndianness = 0x04030201;
// The KTX internal formats accepted. Each selects one S3TC decoder mode and one ATC PixelFormat in
// parseKTX.
constexpr std::uint32_t kGLAtcRGB = 0x8C92;
constexpr std::uint32_t kGLAtcExplicitAlpha = 0x8C93;
constexpr std::uint32_t kGLAtcInterpolatedAlpha = 0x87EE;

// Built byte by byte, so the result is independent of host byte order and of the field's
// alignment.
std::uint32_t readLE32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The low word comes first, as in the file.
std::uint64_t readLE64(const unsigned char* p) {
    return readLE32(p) | std::uint64_t{readLE32(p + 4)} << 32;
}

// Offsets are relative to the payload pointer given to the fill functions, not to the start of the
// file.
struct Level {
    std::uint64_t offset = 0; // into the payload
    std::uint64_t size = 0;   // encoded bytes
    int width = 0;
    int height = 0;
};

// Holds at most Image::kMaxMipmaps levels; `count` is the next free slot.
struct LevelPlan {
    Level levels[Image::kMaxMipmaps];
    int count = 0;
};

// Sides are read from 32-bit fields into 64 bits, so this test runs before any narrowing to int.
bool sideInRange(std::uint64_t side) {
    return side >= 1 && side <= kMaxImageSide;
}

// Floors at 1, so a 5-wide level goes 5, 2, 1, 1.
int halve(int side) {
    return side / 2 > 1 ? side / 2 : 1;
}

bool isPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

bool isTwoBitPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
}

// Encoded bytes of one PVR level. PVRTC keeps its two-block minimum each way; ETC1 counts its real
// 4 x 4 blocks; plain pixels count exactly width x height.
std::uint64_t pvrLevelBytes(PixelFormat source, int width, int height) {
    // A source with no traits yields 0 bytes.
    if (isPVRTC(source)) {
        return pvrtcDataSize(width, height, isTwoBitPVRTC(source));
    }
    if (source == PixelFormat::ETC) {
        return blockGridBytes(width, height, 8);
    }
    const PixelFormatTraits* traits = pixelFormatTraits(source);
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
           static_cast<std::uint64_t>(traits ? traits->bpp : 0) / 8;
}

// Bytes per pixel of a level decoded in software into `device`.
int decodedBytesPerPixel(PixelFormat device) {
    // The ETC1 fallback is RGB888 (3 bytes); the PVRTC fallback writes four channels.
    return device == PixelFormat::RGB888 ? 3 : 4;
}

// Checks what a decode would allocate: every level's pixels, in 64 bits, within the decoder limit.
bool decodedSizeFits(const LevelPlan& plan, int bytesPerPixel, std::uint64_t* total) {
    *total = 0;
    // A zero from checkedImageBytes is treated as a refusal for the whole plan.
    for (int i = 0; i < plan.count; ++i) {
        const std::uint64_t bytes = checkedImageBytes(static_cast<std::uint64_t>(plan.levels[i].width),
                                                      static_cast<std::uint64_t>(plan.levels[i].height),
                                                      static_cast<std::uint64_t>(bytesPerPixel));
        if (bytes == 0) {
            return false;
        }
        *total += bytes;
    }
    // The sum across all levels may reach twice kMaxImageBytes.
    return *total <= 2 * kMaxImageBytes;
}

// The levels of a PVR payload become packets inside one copy of it, or arrays decoded in software.
bool fillPVRLevels(const char* what, const unsigned char* payload, const LevelPlan& plan, PixelFormat source,
                   PixelFormat device, ContainerImage* out) {
    // Set before either path so both report the device format.
    out->format = device;
    // Levels lie back to back from offset 0, so the last level's end is the span of payload in
    // use.
    std::uint64_t payloadBytes = 0;
    for (int i = 0; i < plan.count; ++i) {
        payloadBytes = plan.levels[i].offset + plan.levels[i].size;
    }
    // The device samples the source as is: one copy of the used payload, and levels point into it.
    // The allocation is skipped when the span is 0.
    if (source == device) {
        if (payloadBytes > 0 && !out->allocate(payloadBytes)) {
            return false;
        }
        if (payloadBytes > 0) {
            std::memcpy(out->data, payload, payloadBytes);
        }
        for (int i = 0; i < plan.count; ++i) {
            out->addSharedLevel(plan.levels[i].offset, plan.levels[i].size);
        }
        return true;
    }
    const int bytesPerPixel = decodedBytesPerPixel(device);
    std::uint64_t total = 0;
    if (!decodedSizeFits(plan, bytesPerPixel, &total)) {
        log("Image: %s levels of %d x %d are too large to decode", what, out->width, out->height);
        return false;
    }
    // Set before any level is added, so a failed allocation or decode part way through still frees
    // each level already added, not `data`.
    out->unpack = true;
    for (int i = 0; i < plan.count; ++i) {
        const Level& level = plan.levels[i];
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(level.width) * static_cast<std::uint64_t>(level.height) * bytesPerPixel;
        unsigned char* pixels = out->addOwnedLevel(bytes);
        if (!pixels) {
            return false;
        }
        // ETC1 is written as tightly packed RGB rows (stride width × 3), matching the RGB888
        // fallback. PVRTC goes through decodePVRTC into 4-byte pixels.
        const bool decoded = source == PixelFormat::ETC
                                 ? decodeETC1Image(payload + level.offset, level.size, pixels, level.width,
                                                   level.height, 3, level.width * 3) == 0
                                 : decodePVRTC(payload + level.offset, level.size, level.width, level.height, pixels,
                                               isTwoBitPVRTC(source));
        if (!decoded) {
            return false;
        }
    }
    // data and dataLen alias level 0. Because `unpack` is set, freeBuffers frees the levels and
    // never `data` itself.
    out->data = out->levels[0].address;
    out->dataLen = out->levels[0].len;
    return true;
}

// Checks a PVR level 0 shape that every version shares.
bool checkPVRShape(const char* what, std::uint64_t width, std::uint64_t height, PixelFormat source) {
    // Sides of 0 or above kMaxImageSide are refused here, before the casts to int below.
    if (!sideInRange(width) || !sideInRange(height)) {
        log("Image: %s size %llu x %llu is out of range", what, static_cast<unsigned long long>(width),
            static_cast<unsigned long long>(height));
        return false;
    }
    if (isPVRTC(source) && !isPVRTCSize(static_cast<int>(width), static_cast<int>(height))) {
        log("Image: %s PVRTC size %llu x %llu is not a power of two each way", what,
            static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
        return false;
    }
    return true;
}

// NotThisKind means the tag did not match, so another version may try. Refused means the data was
// recognised and rejected with a log line. parsePVR uses the difference only to choose its final
// log.
enum class Parse { NotThisKind, Refused, Done };

struct PVRv2Entry {
    std::uint32_t code;
    PixelFormat format;
};

// Keyed by the low byte of the version 2 flags word; any code not listed is refused.
constexpr PVRv2Entry kPVRv2Formats[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

struct PVRv3Entry {
    std::uint64_t code;
    PixelFormat format;
};

// Matched against the whole 64-bit pixel format field of a version 3 header. A code not listed is
// refused.
constexpr PVRv3Entry kPVRv3Formats[] = {
    {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},
    {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},
    {6, PixelFormat::ETC},
    {0x0808080861726762ull, PixelFormat::BGRA8888},
    {0x0808080861626772ull, PixelFormat::RGBA8888},
    {0x0404040461626772ull, PixelFormat::RGBA4444},
    {0x0105050561626772ull, PixelFormat::RGB5A1},
    {0x0005060500626772ull, PixelFormat::RGB565},
    {0x0008080800626772ull, PixelFormat::RGB888},
    {0x0000000800000061ull, PixelFormat::A8},
    {0x000000080000006Cull, PixelFormat::I8},
    {0x000008080000616Cull, PixelFormat::AI88},
};

// The device form of a source format; NONE (logged) when the device has no form for it.
PixelFormat deviceFormatFor(const char* what, PixelFormat source, const DeviceSupport& support) {
    // Tested before getDevicePixelFormat, which returns BGRA8888 unchanged; neither fill function
    // decodes it.
    if (source == PixelFormat::BGRA8888 && !support.bgra8888) {
        log("Image: %s BGRA8888 data needs a GPU that samples BGRA", what);
        return PixelFormat::NONE;
    }
    const PixelFormat device = getDevicePixelFormat(source, support);
    // A device format without traits has no texture form, so the image is refused.
    if (!pixelFormatTraits(device)) {
        log("Image: %s pixel format %d has no texture form on this device", what, static_cast<int>(device));
        return PixelFormat::NONE;
    }
    return device;
}

Parse parsePVRv2(const unsigned char* data, std::size_t size, const DeviceSupport& support, bool premultiplied,
                 ContainerImage* out) {
    // Version 2 is marked by a tag at byte 44. A short buffer or a missing tag gives NotThisKind,
    // so version 3 gets its turn.
    if (size < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return Parse::NotThisKind;
    }
    const std::uint64_t height = readLE32(data + 4);
    const std::uint64_t width = readLE32(data + 8);
    // Only the low byte of the flags word is the format code.
    const std::uint32_t code = readLE32(data + 16) & 0xFF;
    const std::uint64_t dataLength = readLE32(data + 20);

    PixelFormat source = PixelFormat::NONE;
    // The scan has no break, so a later matching entry would win; the codes listed are distinct.
    for (const PVRv2Entry& entry : kPVRv2Formats) {
        if (entry.code == code) {
            source = entry.format;
        }
    }
    if (source == PixelFormat::NONE) {
        log("Image: PVR format code 0x%02X is not supported", code);
        return Parse::Refused;
    }
    if (!checkPVRShape("PVR", width, height, source)) {
        return Parse::Refused;
    }
    // x & (x - 1) is zero only for powers of two: 8 & 7 = 0 passes, while 6 & 5 = 4 is refused
    // when the device lacks NPOT support.
    if (!support.npot && ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)) {
        log("Image: PVR size %llu x %llu is not a power of two", static_cast<unsigned long long>(width),
            static_cast<unsigned long long>(height));
        return Parse::Refused;
    }
    const PixelFormat device = deviceFormatFor("PVR", source, support);
    if (device == PixelFormat::NONE) {
        return Parse::Refused;
    }
    if (dataLength == 0) {
        log("Image: PVR data holds no level");
        return Parse::Refused;
    }
    // size ≥ kPVRHeaderSize was checked above, so this subtraction cannot wrap.
    if (dataLength > size - kPVRHeaderSize) {
        log("Image: PVR data length %llu runs past the %zu bytes present", static_cast<unsigned long long>(dataLength),
            size - kPVRHeaderSize);
        return Parse::Refused;
    }

    // Levels follow one another until the declared data length is used up, each whole.
    LevelPlan plan;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    // With levels of 32, 8 and 4 bytes, a data length of 44 gives three levels. A length of 36 is
    // refused, because after the first level only 4 bytes remain for an 8-byte one.
    for (std::uint64_t offset = 0; offset < dataLength;) {
        const std::uint64_t bytes = pvrLevelBytes(source, w, h);
        // The count cap keeps the plan inside its array and ends the loop even if levels count 0
        // bytes.
        if (plan.count == Image::kMaxMipmaps || bytes > dataLength - offset) {
            log("Image: PVR data length %llu does not end on a level boundary within %d levels",
                static_cast<unsigned long long>(dataLength), Image::kMaxMipmaps);
            return Parse::Refused;
        }
        plan.levels[plan.count++] = Level{offset, bytes, w, h};
        offset += bytes;
        w = halve(w);
        h = halve(h);
    }

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // Version 2 headers carry no premultiplied flag here; the caller supplies it.
    out->premultiplied = premultiplied;
    return fillPVRLevels("PVR", data + kPVRHeaderSize, plan, source, device, out) ? Parse::Done : Parse::Refused;
}

Parse parsePVRv3(const unsigned char* data, std::size_t size, const DeviceSupport& support, ContainerImage* out) {
    // A version 3 header is recognised only by its first word.
    if (size < kPVRHeaderSize || readLE32(data) != kPVRv3Version) {
        return Parse::NotThisKind;
    }
    const std::uint32_t flags = readLE32(data + 4);
    const std::uint64_t code = readLE64(data + 8);
    const std::uint64_t height = readLE32(data + 24);
    const std::uint64_t width = readLE32(data + 28);
    const std::uint32_t mipmapCount = readLE32(data + 44);
    const std::uint64_t metadataLength = readLE32(data + 48);

    PixelFormat source = PixelFormat::NONE;
    for (const PVRv3Entry& entry : kPVRv3Formats) {
        if (entry.code == code) {
            source = entry.format;
        }
    }
    if (source == PixelFormat::NONE) {
        log("Image: PVR pixel format 0x%016llX is not supported", static_cast<unsigned long long>(code));
        return Parse::Refused;
    }
    if (!checkPVRShape("PVR", width, height, source)) {
        return Parse::Refused;
    }
    const PixelFormat device = deviceFormatFor("PVR", source, support);
    if (device == PixelFormat::NONE) {
        return Parse::Refused;
    }
    // Checked before payloadLength is computed, so that subtraction cannot wrap.
    if (metadataLength > size - kPVRHeaderSize) {
        log("Image: PVR metadata of %llu bytes runs past the %zu bytes present",
            static_cast<unsigned long long>(metadataLength), size - kPVRHeaderSize);
        return Parse::Refused;
    }
    // A count of 1 to kMaxMipmaps keeps the plan inside its array.
    if (mipmapCount < 1 || mipmapCount > static_cast<std::uint32_t>(Image::kMaxMipmaps)) {
        log("Image: PVR mipmap count %u is not 1 to %d", mipmapCount, Image::kMaxMipmaps);
        return Parse::Refused;
    }

    const std::uint64_t payloadLength = size - kPVRHeaderSize - metadataLength;
    LevelPlan plan;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < mipmapCount; ++i) {
        const std::uint64_t bytes = pvrLevelBytes(source, w, h);
        // Each accepted level fits, so offset never exceeds payloadLength and this subtraction
        // never wraps. Bytes after the last level are ignored.
        if (bytes > payloadLength - offset) {
            log("Image: PVR level %u of %d x %d runs past the %llu bytes present", i, w, h,
                static_cast<unsigned long long>(payloadLength));
            return Parse::Refused;
        }
        plan.levels[plan.count++] = Level{offset, bytes, w, h};
        offset += bytes;
        w = halve(w);
        h = halve(h);
    }

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // Only bit value 2 sets the flag. Otherwise it stays unset after parsePVR's reset, so the
    // image keeps its own flag.
    if (flags & 2) {
        out->premultiplied = true;
    }
    return fillPVRLevels("PVR", data + kPVRHeaderSize + metadataLength, plan, source, device, out) ? Parse::Done
                                                                                                   : Parse::Refused;
}

// DDS and KTX walk their levels the same way: halving down to 1 x 1 at most, each level a grid of
// 4 x 4 blocks of `blockBytes`, decoded one after another into one RGBA8888 buffer when the device
// cannot sample them.
template <typename Decode>
bool fillBlockLevels(const char* what, const unsigned char* payload, const LevelPlan& plan, bool keep,
                     PixelFormat keptFormat, std::uint64_t keptBytes, Decode decode, ContainerImage* out) {
    // keptBytes is the end of the last level. One copy serves every level through addSharedLevel.
    if (keep) {
        if (!out->allocate(keptBytes)) {
            return false;
        }
        std::memcpy(out->data, payload, keptBytes);
        out->format = keptFormat;
        for (int i = 0; i < plan.count; ++i) {
            out->addSharedLevel(plan.levels[i].offset, plan.levels[i].size);
        }
        return true;
    }
    std::uint64_t total = 0;
    // Decoded levels are always RGBA8888, 4 bytes per pixel, laid back to back in one allocation.
    // `unpack` stays false and the levels share `data`.
    if (!decodedSizeFits(plan, 4, &total)) {
        log("Image: %s levels of %d x %d are too large to decode", what, out->width, out->height);
        return false;
    }
    if (!out->allocate(total)) {
        return false;
    }
    out->format = PixelFormat::RGBA8888;
    std::uint64_t at = 0;
    for (int i = 0; i < plan.count; ++i) {
        const Level& level = plan.levels[i];
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(level.width) * static_cast<std::uint64_t>(level.height) * 4;
        // On failure the buffer stays with `out`, to be freed by reset or the destructor.
        if (!decode(payload + level.offset, level.size, out->data + at, level.width, level.height)) {
            return false;
        }
        out->addSharedLevel(at, bytes);
        at += bytes;
    }
    return true;
}

} // namespace

ContainerImage::~ContainerImage() {
    freeBuffers();
}

// With `unpack`, each level owns its array and `data` only aliases level 0, so only the levels are
// freed; otherwise `data` is the one allocation.
void ContainerImage::freeBuffers() {
    if (unpack) {
        for (int i = 0; i < levelCount; ++i) {
            std::free(levels[i].address);
        }
    } else {
        std::free(data);
    }
}

bool ContainerImage::allocate(std::uint64_t bytes) {
    // At least 1 byte is requested, so a null result can only mean memory is short.
    data = static_cast<unsigned char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!data) {
        log("Image: out of memory for %llu bytes of texture data", static_cast<unsigned long long>(bytes));
        return false;
    }
    // Records the requested size, not the 1 byte used for 0.
    dataLen = static_cast<std::int64_t>(bytes);
    return true;
}

unsigned char* ContainerImage::addOwnedLevel(std::uint64_t bytes) {
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!pixels) {
        log("Image: out of memory for a level of %llu bytes", static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    levels[levelCount].address = pixels;
    levels[levelCount].len = static_cast<std::int32_t>(bytes);
    ++levelCount;
    return pixels;
}

void ContainerImage::addSharedLevel(std::uint64_t offset, std::uint64_t len) {
    // Points into `data`, so allocate must have succeeded first, and the level is valid only while
    // that buffer lives.
    levels[levelCount].address = data + offset;
    levels[levelCount].len = static_cast<std::int32_t>(len);
    ++levelCount;
}

void ContainerImage::reset() {
    freeBuffers();
    // Frees first, then nulls the pointers, so nothing still refers to the freed buffers.
    release();
    width = 0;
    height = 0;
    format = PixelFormat::NONE;
    for (Image::MipmapInfo& level : levels) {
        level = Image::MipmapInfo{};
    }
    premultiplied.reset();
}

void ContainerImage::release() {
    data = nullptr;
    dataLen = 0;
    unpack = false;
    levelCount = 0;
}

// Formats other than ETC and PVRTC, BGRA8888 included, come back unchanged.
PixelFormat getDevicePixelFormat(PixelFormat format, const DeviceSupport& support) {
    if (format == PixelFormat::ETC && !support.etc1) {
        return PixelFormat::RGB888;
    }
    if (isPVRTC(format) && !support.pvrtc) {
        return PixelFormat::RGBA8888;
    }
    return format;
}

bool parsePVR(const unsigned char* data, std::size_t size, const DeviceSupport& support, bool pvrV2Premultiplied,
              ContainerImage* out) {
    const Parse v2 = parsePVRv2(data, size, support, pvrV2Premultiplied, out);
    if (v2 == Parse::Done) {
        return true;
    }
    // A refused version 2 parse lets version 3 read the same bytes from scratch.
    out->reset();
    const Parse v3 = parsePVRv3(data, size, support, out);
    // Refusals already logged their reason, so this line appears only when neither version
    // recognised the data.
    if (v3 == Parse::NotThisKind && v2 == Parse::NotThisKind) {
        log("Image: PVR data is neither version 2 nor version 3");
    }
    return v3 == Parse::Done;
}

bool parsePKM(const unsigned char* data, std::size_t size, ContainerImage* out) {
    // The size test comes first, so isValidPKMHeader reads only bytes that are present.
    if (size < kPKMHeaderSize || !isValidPKMHeader(data)) {
        log("Image: PKM header is not valid");
        return false;
    }
    const int width = getPKMWidth(data);
    const int height = getPKMHeight(data);
    // Gives 0 for out-of-range sides, including a width of 0, which the header check allows with a
    // padded width of 0 to 3.
    const std::uint64_t bytes =
        checkedImageBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 3);
    if (bytes == 0) {
        log("Image: PKM size %d x %d is out of range", width, height);
        return false;
    }
    // size ≥ kPKMHeaderSize holds here, so the subtraction cannot wrap.
    if (blockGridBytes(width, height, 8) > size - kPKMHeaderSize) {
        log("Image: PKM data of %zu bytes is short of a %d x %d image", size - kPKMHeaderSize, width, height);
        return false;
    }
    if (!out->allocate(bytes)) {
        return false;
    }
    out->width = width;
    out->height = height;
    out->format = PixelFormat::RGB888;
    // No level entries are added; the single RGB888 image is carried by data and dataLen. On a
    // decode failure the allocation stays with `out`.
    return decodeETC1Image(data + kPKMHeaderSize, size - kPKMHeaderSize, out->data, width, height, 3, width * 3) == 0;
}

bool parseDDS(const unsigned char* data, std::size_t size, const DeviceSupport& support, ContainerImage* out) {
    if (size < kDDSHeaderSize) {
        log("Image: DDS header cut short at %zu bytes", size);
        return false;
    }
    const std::uint64_t height = readLE32(data + 12);
    const std::uint64_t width = readLE32(data + 16);
    const std::uint32_t mipmapCount = readLE32(data + 28);
    int mode = 0;
    PixelFormat keptFormat = PixelFormat::NONE;
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        // The comma operator sets both the decoder mode and the format kept when the device
        // samples S3TC.
        mode = kS3TCModeDXT1, keptFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        mode = kS3TCModeDXT3, keptFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        mode = kS3TCModeDXT5, keptFormat = PixelFormat::S3TC_DXT5;
    } else {
        log("Image: DDS data is not DXT1, DXT3 or DXT5");
        return false;
    }
    if (!sideInRange(width) || !sideInRange(height)) {
        log("Image: DDS size %llu x %llu is out of range", static_cast<unsigned long long>(width),
            static_cast<unsigned long long>(height));
        return false;
    }

    // Levels halve down to 1 x 1 at most, whatever the header's count says.
    const std::uint64_t payloadLength = size - kDDSHeaderSize;
    const int blockBytes = s3tcBlockBytes(mode);
    LevelPlan plan;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    std::uint64_t offset = 0;
    // A header count of 0 is read as one level.
    for (std::uint32_t i = 0; i < (mipmapCount > 0 ? mipmapCount : 1u); ++i) {
        const std::uint64_t bytes = blockGridBytes(w, h, blockBytes);
        if (bytes > payloadLength - offset) {
            log("Image: DDS level %u of %d x %d runs past the %llu bytes present", i, w, h,
                static_cast<unsigned long long>(payloadLength));
            return false;
        }
        plan.levels[plan.count++] = Level{offset, bytes, w, h};
        offset += bytes;
        // Stops at 1 × 1 even if the header counts more levels.
        if (w == 1 && h == 1) {
            break;
        }
        w = halve(w);
        h = halve(h);
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // `offset` is now the sum of all level sizes, which is the span copied when the data is kept.
    return fillBlockLevels(
        "DDS", data + kDDSHeaderSize, plan, support.s3tc, keptFormat, offset,
        [mode](const unsigned char* in, std::uint64_t len, unsigned char* pixels, int lw, int lh) {
            return decodeS3TC(in, static_cast<std::size_t>(len), pixels, lw, lh, mode);
        },
        out);
}

bool parseKTX(const unsigned char* data, std::size_t size, const DeviceSupport& support, ContainerImage* out) {
    if (size < kKTXHeaderSize) {
        log("Image: KTX header cut short at %zu bytes", size);
        return false;
    }
    if (readLE32(data + 12) != kKTXEndianness) {
        log("Image: KTX data is not little-endian");
        return false;
    }
    const std::uint32_t internalFormat = readLE32(data + 28);
    const std::uint64_t width = readLE32(data + 36);
    const std::uint64_t height = readLE32(data + 40);
    const std::uint32_t levelCount = readLE32(data + 56);
    const std::uint64_t keyValueLength = readLE32(data + 60);
    int mode = 0;
    PixelFormat keptFormat = PixelFormat::NONE;
    switch (internalFormat) {
    case kGLAtcRGB:
        mode = kS3TCModeDXT1, keptFormat = PixelFormat::ATC_RGB;
        break;
    case kGLAtcExplicitAlpha:
        mode = kS3TCModeDXT3, keptFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case kGLAtcInterpolatedAlpha:
        mode = kS3TCModeDXT5, keptFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        log("Image: KTX internal format 0x%04X is not an ATC format", internalFormat);
        return false;
    }
    if (!sideInRange(width) || !sideInRange(height)) {
        log("Image: KTX size %llu x %llu is out of range", static_cast<unsigned long long>(width),
            static_cast<unsigned long long>(height));
        return false;
    }
    // A count of 0 is refused.
    if (levelCount < 1) {
        log("Image: KTX data holds no mipmap level");
        return false;
    }
    // Checked before `available` is computed, so that subtraction cannot wrap.
    if (keyValueLength > size - kKTXHeaderSize) {
        log("Image: KTX key-value data of %llu bytes runs past the %zu bytes present",
            static_cast<unsigned long long>(keyValueLength), size - kKTXHeaderSize);
        return false;
    }

    // Every level is preceded by its 4-byte size, which must be the size of its block grid.
    const unsigned char* first = data + kKTXHeaderSize + keyValueLength;
    const std::uint64_t available = size - kKTXHeaderSize - keyValueLength;
    const int blockBytes = s3tcBlockBytes(mode);
    LevelPlan plan;
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    std::uint64_t offset = 0; // of the level's size word
    for (std::uint32_t i = 0; i < levelCount; ++i) {
        const std::uint64_t bytes = blockGridBytes(w, h, blockBytes);
        // The checks run in order. First, 4 bytes must remain so the size word can be read. Then
        // the stored size must equal the computed block grid. Last, that many bytes must follow
        // the word. For example, a 32-byte grid at offset 0 needs a word of 32 and 36 bytes
        // available.
        if (available - offset < 4 || readLE32(first + offset) != bytes || bytes > available - offset - 4) {
            log("Image: KTX level %u of %d x %d is not whole within the %llu bytes present", i, w, h,
                static_cast<unsigned long long>(available));
            return false;
        }
        // The level starts after its size word, and the next word follows the level's data
        // directly.
        plan.levels[plan.count++] = Level{offset + 4, bytes, w, h};
        offset += 4 + bytes;
        if (w == 1 && h == 1) {
            break;
        }
        w = halve(w);
        h = halve(h);
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    // `first` is the payload, so level offsets count from the end of the key-value data.
    return fillBlockLevels(
        "KTX", first, plan, support.atitc, keptFormat, offset,
        [mode](const unsigned char* in, std::uint64_t len, unsigned char* pixels, int lw, int lh) {
            return decodeATITC(in, static_cast<std::size_t>(len), pixels, lw, lh, mode);
        },
        out);
}

} // namespace gale::detail
