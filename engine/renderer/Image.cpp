/*
 * Turns image bytes into owned pixel buffers and writes them back out as PNG or JPEG. A file name
 * is resolved by initWithImageFile, read by initWithImageFileThreadSafe, unwrapped from CCZ or
 * gzip by initWithImageData, then sniffed by decodeDetected, which hands the bytes to a raster
 * codec, a GPU container parser or the TGA loader. Every successful path ends in adopt, which
 * frees the buffers held before, so a failed decode leaves the image as it was. Container parsers
 * also read the device capabilities and the process-wide PVR premultiplied flag. saveToFile turns
 * RGBA8888 or RGB888 pixels into straight colours, encodes them into a memory stream and writes
 * the file in one step.
 */
#include "renderer/Image.h"

#include "core/Data.h"
#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ZipUtils.h"
#include "renderer/Configuration.h"
#include "renderer/TGALoader.h"
#include "renderer/internal/CompressedContainers.h"
#include "renderer/internal/ImageCodecs.h"
#include "renderer/internal/TextureDecoders.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

namespace gale {

namespace {

// Written before loads start and read by the compressed-container decoders, maybe on the loader thread.
std::atomic<bool> pvrHaveAlphaPremultiplied{false};

// Gathers the GPU capabilities from the Configuration singleton on each call, so the container
// parsers can decide whether to keep compressed levels or decode them in software.
detail::DeviceSupport deviceSupport() {
    const Configuration* configuration = Configuration::getInstance();
    detail::DeviceSupport support;
    support.pvrtc = configuration->supportsPVRTC();
    support.etc1 = configuration->supportsETC();
    support.s3tc = configuration->supportsS3TC();
    support.atitc = configuration->supportsATITC();
    support.npot = configuration->supportsNPOT();
    support.bgra8888 = configuration->supportsBGRA8888();
    return support;
}

} // namespace

Image::Image() = default;

// When _unpack is set, each level owns its own array and _data is level 0's, so freeing _data as
// well would free it twice. Otherwise only _data is owned, and any level addresses point into it.
Image::~Image() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            std::free(_mipmaps[i].address);
        }
    } else {
        std::free(_data);
    }
}

// Uses the same freeing rule as the destructor. data must come from malloc, or be null. The level
// table is cleared so no borrowed pointer outlives the freed buffer. _fileType is left for the
// caller to set.
void Image::adopt(unsigned char* data, std::int64_t dataLen, int width, int height, PixelFormat format,
                  bool premultiplied) {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            std::free(_mipmaps[i].address);
        }
    } else {
        std::free(_data);
    }
    // Cleared so that only the new _data is freed later. adoptContainer sets it again afterwards
    // when the container's levels own their arrays.
    _unpack = false;
    for (MipmapInfo& level : _mipmaps) {
        level = MipmapInfo{};
    }
    _numberOfMipmaps = 0;
    _data = data;
    _dataLen = dataLen;
    _width = width;
    _height = height;
    _renderFormat = format;
    _hasPremultipliedAlpha = premultiplied;
}

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) {
        log("Image: no file utilities to read %s", path.c_str());
        return false;
    }
    const std::string fullPath = files->fullPathForFilename(path);
    // An empty resolved path falls back to the name as given, so a path the utilities cannot find
    // is still tried as it stands.
    return initWithImageFileThreadSafe(fullPath.empty() ? path : fullPath);
}

// Reads without the file-utilities instance, which belongs to the main thread.
bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    // An empty file passes this check; initWithImageData then refuses it for its zero length.
    const Data data = readFileData(fullPath);
    if (data.isNull()) {
        log("Image: cannot read %s", fullPath.c_str());
        return false;
    }
    if (!initWithImageData(data.getBytes(), data.getSize())) {
        log("Image: cannot decode %s", fullPath.c_str()); // the decoder's line above says why
        return false;
    }
    // Set only after a successful decode, so a failure keeps the earlier path.
    _filePath = fullPath;
    return true;
}

bool Image::initWithImageData(const unsigned char* data, std::int64_t dataLen) {
    if (!data || dataLen < 1) {
        log("Image: no data to decode");
        return false;
    }
    unsigned char* unpacked = nullptr;
    std::int64_t unpackedLen = 0;
    // CCZ is checked before gzip. Each inflater returns a malloc'd buffer that is freed right
    // after decoding, so every decoder must copy whatever it keeps.
    if (ZipUtils::isCCZBuffer(data, dataLen)) {
        // Without a key set the buffer is only read, never deciphered in place.
        unpackedLen = ZipUtils::inflateCCZBuffer(const_cast<unsigned char*>(data), dataLen, &unpacked);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &unpacked);
    } else {
        // Uncompressed input is decoded straight from the caller's borrowed bytes.
        return decodeDetected(data, dataLen);
    }
    if (!unpacked || unpackedLen < 1) {
        std::free(unpacked);
        log("Image: compressed image data does not inflate");
        return false;
    }
    const bool ok = decodeDetected(unpacked, unpackedLen);
    std::free(unpacked);
    return ok;
}

// Raster codecs fill decoded and are adopted below. Containers and TGA return early because they
// adopt their own results. UNKNOWN is tried as TGA, which has no signature to detect.
bool Image::decodeDetected(const unsigned char* data, std::int64_t dataLen) {
    const Format format = detectFormat(data, dataLen);
    detail::DecodedPixels decoded;
    bool ok = false;
    switch (format) {
    case Format::PNG: ok = detail::decodePng(data, static_cast<std::uint64_t>(dataLen), &decoded); break;
    case Format::JPG: ok = detail::decodeJpeg(data, static_cast<std::uint64_t>(dataLen), &decoded); break;
    case Format::TIFF: ok = detail::decodeTiff(data, static_cast<std::uint64_t>(dataLen), &decoded); break;
    case Format::WEBP: ok = detail::decodeWebp(data, static_cast<std::uint64_t>(dataLen), &decoded); break;
    case Format::PVR: return initWithPVRData(data, dataLen);
    case Format::ETC: return initWithETCData(data, dataLen);
    case Format::S3TC: return initWithS3TCData(data, dataLen);
    case Format::ATITC: return initWithATITCData(data, dataLen);
    default: {
        const std::unique_ptr<TGAImage> tga = loadTGABuffer(data, dataLen);
        if (!tga || tga->status != TGA_OK) {
            // A status of -1 means the loader returned nothing at all.
            log("Image: unrecognised image data (not TGA either, status %d)", tga ? tga->status : -1);
            return false;
        }
        return initWithTGAData(tga.get());
    }
    }
    if (!ok) {
        return false;
    }
    adopt(decoded.pixels, static_cast<std::int64_t>(decoded.size), decoded.width, decoded.height, decoded.format,
          decoded.premultiplied);
    _fileType = format;
    // Only RGBA8888 PNG output is premultiplied here. JPEG, TIFF and WebP results keep the
    // premultiplied flag their codec reported.
    if (_renderFormat == PixelFormat::RGBA8888 && format == Format::PNG) {
        premultipliedAlpha();
    }
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, std::int64_t dataLen) {
    detail::ContainerImage parsed;
    // The process-wide flag is read once per parse, so a store made during a load affects only
    // later loads.
    return detail::parsePVR(data, static_cast<std::size_t>(dataLen), deviceSupport(),
                            pvrHaveAlphaPremultiplied.load(), &parsed) &&
           adoptContainer(parsed, Format::PVR);
}

bool Image::initWithETCData(const unsigned char* data, std::int64_t dataLen) {
    detail::ContainerImage parsed;
    return detail::parsePKM(data, static_cast<std::size_t>(dataLen), &parsed) && adoptContainer(parsed, Format::ETC);
}

bool Image::initWithS3TCData(const unsigned char* data, std::int64_t dataLen) {
    detail::ContainerImage parsed;
    return detail::parseDDS(data, static_cast<std::size_t>(dataLen), deviceSupport(), &parsed) &&
           adoptContainer(parsed, Format::S3TC);
}

bool Image::initWithATITCData(const unsigned char* data, std::int64_t dataLen) {
    detail::ContainerImage parsed;
    return detail::parseKTX(data, static_cast<std::size_t>(dataLen), deviceSupport(), &parsed) &&
           adoptContainer(parsed, Format::ATITC);
}

// value_or is evaluated before adopt runs, so a container that says nothing about
// premultiplication inherits the flag this image already had (true on a new image).
bool Image::adoptContainer(detail::ContainerImage& parsed, Format format) {
    adopt(parsed.data, parsed.dataLen, parsed.width, parsed.height, parsed.format,
          parsed.premultiplied.value_or(_hasPremultipliedAlpha));
    _unpack = parsed.unpack;
    // All kMaxMipmaps entries are copied; levelCount marks how many are used. parsed.release()
    // runs only after its pointers have been copied here.
    std::copy(std::begin(parsed.levels), std::end(parsed.levels), std::begin(_mipmaps));
    _numberOfMipmaps = parsed.levelCount;
    parsed.release();
    _fileType = format;
    return true;
}

bool Image::initWithTGAData(TGAImage* tga) {
    PixelFormat format = PixelFormat::NONE;
    // TGA types 2 and 10 are uncompressed and run-length true-colour; type 3 is uncompressed
    // greyscale. Any other type or depth leaves format NONE and is refused.
    if (tga->type == 2 || tga->type == 10) {
        switch (tga->pixelDepth) {
        case 16: format = PixelFormat::RGB5A1; break;
        case 24: format = PixelFormat::RGB888; break;
        case 32: format = PixelFormat::RGBA8888; break;
        default: break;
        }
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE || !tga->imageData) {
        log("Image: TGA type %d with %d bits per pixel is not supported", tga->type, tga->pixelDepth);
        return false;
    }
    // Computed in 64 bits so large sides cannot overflow. For example, a 16-bit 100x50 image gives
    // 100 * 50 * 2 = 10000 bytes.
    const std::int64_t dataLen = std::int64_t{tga->width} * tga->height * (tga->pixelDepth / 8);
    // std::exchange hands the pixel buffer to this image and leaves the TGAImage holding null.
    adopt(std::exchange(tga->imageData, nullptr), dataLen, tga->width, tga->height, format, false);
    _fileType = Format::TGA;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, std::int64_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    // A side of zero or less gives a size of 0, and so does a refusal by checkedImageBytes; both
    // are rejected below. For example, 3x2 pixels need 24 bytes.
    const std::uint64_t size = width > 0 && height > 0 ? checkedImageBytes(static_cast<std::uint64_t>(width),
                                                                           static_cast<std::uint64_t>(height), 4)
                                                       : 0;
    if (!data || size == 0 || bitsPerComponent != 8 || dataLen < 0 || static_cast<std::uint64_t>(dataLen) < size) {
        log("Image: raw data of %dx%d pixels (%d bits per component, %lld bytes) refused", width, height,
            bitsPerComponent, static_cast<long long>(dataLen));
        return false;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(size));
    if (!copy) {
        log("Image: out of memory for %dx%d raw pixels", width, height);
        return false;
    }
    // Only size bytes are copied, even when dataLen is longer.
    std::memcpy(copy, data, size);
    adopt(copy, static_cast<std::int64_t>(size), width, height, PixelFormat::RGBA8888, preMulti);
    _fileType = Format::RAW_DATA;
    return true;
}

void Image::premultipliedAlpha() {
    // The pixel count and the pointer are read once: a store through a byte pointer may alias the
    // members, so reading them in the loop kept the compiler from vectorising it.
    unsigned char* const pixels = _data;
    // Any trailing bytes when _dataLen is not a multiple of 4 are left untouched.
    const std::int64_t count = _dataLen / 4;
    for (std::int64_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        // Adding 1 keeps opaque colours exact and makes transparent ones zero. With a colour of
        // 200: alpha 255 gives (200*256)>>8 = 200, alpha 0 gives (200*1)>>8 = 0, and alpha 128
        // gives (200*129)>>8 = 100.
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

// Stored atomically so that a loader thread inside initWithPVRData sees the value.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    pvrHaveAlphaPremultiplied.store(haveAlphaPremultiplied);
}

// Judged by the render format alone, not by the alpha values in the pixels.
bool Image::hasAlpha() const {
    const PixelFormatTraits* traits = pixelFormatTraits(_renderFormat);
    return traits && traits->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatTraits* traits = pixelFormatTraits(_renderFormat);
    return traits && traits->compressed;
}

// ------------------------------------------------------------------------------------------ detection

Image::Format Image::detectFormat(const unsigned char* data, std::int64_t dataLen) {
    // The first match wins; TGA is never reported here because it has no signature.
    if (!data || dataLen < 1) {
        return Format::UNKNOWN;
    }
    if (isPng(data, dataLen)) return Format::PNG;
    if (isJpg(data, dataLen)) return Format::JPG;
    if (isTiff(data, dataLen)) return Format::TIFF;
    if (isWebp(data, dataLen)) return Format::WEBP;
    if (isPvr(data, dataLen)) return Format::PVR;
    if (isEtc(data, dataLen)) return Format::ETC;
    if (isS3TC(data, dataLen)) return Format::S3TC;
    if (isATITC(data, dataLen)) return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::isPng(const unsigned char* data, std::int64_t dataLen) {
    static constexpr unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Requires at least one byte beyond the 8-byte signature.
    return dataLen > 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool Image::isJpg(const unsigned char* data, std::int64_t dataLen) {
    return dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, std::int64_t dataLen) {
    return dataLen > 4 && ((std::memcmp(data, "II", 2) == 0 && data[2] == 0x2A && data[3] == 0x00) ||
                           (std::memcmp(data, "MM", 2) == 0 && data[2] == 0x00 && data[3] == 0x2A));
}

bool Image::isWebp(const unsigned char* data, std::int64_t dataLen) {
    return dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool Image::isPvr(const unsigned char* data, std::int64_t dataLen) {
    static constexpr unsigned char kVersion3[4] = {0x50, 0x56, 0x52, 0x03};
    // Both checks require the 52-byte minimum, even the one that looks only at the leading bytes.
    return dataLen >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, kVersion3, 4) == 0);
}

bool Image::isEtc(const unsigned char* data, std::int64_t dataLen) {
    return dataLen >= static_cast<std::int64_t>(detail::kPKMHeaderSize) && detail::isValidPKMHeader(data);
}

bool Image::isS3TC(const unsigned char* data, std::int64_t dataLen) {
    return dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, std::int64_t dataLen) {
    // The identifier has one byte before "KTX", so the comparison starts at offset 1.
    return dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0;
}

// --------------------------------------------------------------------------------------------- saving

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    // The name is lower-cased so ".PNG" also matches. The match can fall anywhere, so "a.png.jpg"
    // is saved as a PNG.
    std::string lowered = filename;
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool png = lowered.find(".png") != std::string::npos;
    return saveToFile(filename, png ? Format::PNG : Format::JPG, isToRGB);
}

bool Image::saveToFile(const std::string& filename, Format type, bool isToRGB) {
    if (type != Format::PNG && type != Format::JPG) {
        log("Image: cannot save %s: only PNG and JPEG files are written", filename.c_str());
        return false;
    }
    if (!_data || _width <= 0 || _height <= 0 ||
        (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        log("Image: cannot save %s: only RGBA8888 and RGB888 images can be saved", filename.c_str());
        return false;
    }
    const bool png = type == Format::PNG;
    const int inChannels = _renderFormat == PixelFormat::RGBA8888 ? 4 : 3;
    // Four output channels only for a PNG of RGBA8888 without isToRGB. RGB888 has no alpha, so it
    // always gives 3. The one-argument overload passes isToRGB true by default.
    const int outChannels = png && hasAlpha() && !isToRGB ? 4 : 3;
    const std::size_t pixels = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height);

    // Encoders take straight colours; alpha is dropped for 24-bit output as the pixels stand.
    std::vector<unsigned char> converted;
    const unsigned char* rows = _data;
    // The alpha byte is simply dropped; premultiplied colours stay darkened in 24-bit output.
    if (inChannels == 4 && outChannels == 3) {
        converted.resize(pixels * 3);
        for (std::size_t i = 0; i < pixels; ++i) {
            std::memcpy(&converted[i * 3], _data + i * 4, 3);
        }
        rows = converted.data();
    } else if (outChannels == 4 && _hasPremultipliedAlpha) {
        converted.resize(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned char* in = _data + i * 4;
            unsigned char* out = &converted[i * 4];
            const unsigned a = in[3];
            for (int c = 0; c < 3; ++c) {
                // Restores straight colour with rounding. For example, colour 100 at alpha 128
                // gives (25500 + 64) / 128 = 199. The min clamps a colour larger than its alpha,
                // and alpha 0 gives black.
                out[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (in[c] * 255u + a / 2) / a));
            }
            out[3] = in[3];
        }
        rows = converted.data();
    }

    // Encode into memory, then replace the file in one step: a failed save leaves the old file.
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream is POSIX; buffer and size hold their final values only after fclose.
    std::FILE* memory = open_memstream(&buffer, &size);
    if (!memory) {
        log("Image: cannot encode %s: out of memory", filename.c_str());
        return false;
    }
    const bool encoded = png ? detail::encodePng(memory, rows, _width, _height, outChannels)
                             : detail::encodeJpeg(memory, rows, _width, _height);
    const bool closed = std::fclose(memory) == 0;
    // Short-circuiting means nothing is written when encoding or closing failed. The buffer is
    // freed on every path after this.
    const bool written = encoded && closed && writeFileAtomically(filename, std::string_view(buffer, size));
    std::free(buffer);
    if (!written) {
        log("Image: cannot write %s", filename.c_str());
        return false;
    }
    return true;
}

} // namespace gale
