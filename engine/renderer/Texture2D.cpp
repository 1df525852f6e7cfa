/*
 * Builds GL textures through one path: initWithImage and initWithString first convert pixels with
 * convertDataToFormat, pass one level to initWithData, and that hands it to initWithMipmaps.
 * initWithMipmaps checks the level sizes, uploads into a fresh texture handle and only then
 * assigns the object's fields, so a failed call changes nothing. Two file-level values are shared
 * by every texture: a fixed table mapping formats to GL enums and bit depths, and a mutable
 * default alpha format read by initWithImage(image) and initWithString. The antialias flag is
 * recorded on its own and applied at the next upload or right away when a texture exists.
 */
#include "renderer/Texture2D.h"

#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/internal/GLFunctions.h"
#include "renderer/internal/TextureDecoders.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gale {

namespace {

using detail::gl;

// Marks the format and type fields of compressed entries, which compressedTexImage2D does not
// take.
constexpr std::uint32_t kNoEnum = 0xFFFFFFFF;
// Serves as both internal format and format for BGRA8888.
constexpr std::uint32_t kGLBGRA = 0x80E1;

// Built before main and kept until exit, so no caller sees a half-built table.
const Texture2D::PixelFormatInfoMap g_pixelFormatInfoMap = {
    {PixelFormat::BGRA8888, {kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
    {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
    {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
    {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
    {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
    {PixelFormat::PVRTC2, {0x8C01, kNoEnum, kNoEnum, 2, true, false}},
    {PixelFormat::PVRTC2A, {0x8C03, kNoEnum, kNoEnum, 2, true, true}},
    {PixelFormat::PVRTC4, {0x8C00, kNoEnum, kNoEnum, 4, true, false}},
    {PixelFormat::PVRTC4A, {0x8C02, kNoEnum, kNoEnum, 4, true, true}},
};

// AUTO keeps each image's own format at upload.
PixelFormat g_defaultAlphaPixelFormat = PixelFormat::AUTO;

// Null for any format outside the thirteen entries, such as NONE or AUTO, and every caller treats
// that as refusal.
const Texture2D::PixelFormatInfo* findInfo(PixelFormat format) {
    auto it = g_pixelFormatInfoMap.find(format);
    return it == g_pixelFormatInfoMap.end() ? nullptr : &it->second;
}

// A GL error left over from unrelated work must not fail this upload.
void drainGLErrors() {
    // Capped at 32 reads so the loop ends even if every read reports an error.
    for (int i = 0; i < 32 && gl().getError() != GL_NO_ERROR; ++i) {
    }
}

// Mipmapped textures pick the nearest level; the antialias flag only chooses linear or nearest
// sampling within that level.
GLint minFilterFor(bool mipmapped, bool antialias) {
    if (mipmapped) {
        return antialias ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    return antialias ? GL_LINEAR : GL_NEAREST;
}

// The largest of 8, 4, 2, 1 that divides the packed row, so GL expects no padding: a 10-pixel
// RGB888 row of 30 bytes gets 2.
int unpackAlignment(std::int64_t rowBytes) {
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

// ---- Conversion: every source pixel is read as (r, g, b, a), then written in the target format. ----

struct Rgba8 {
    unsigned r, g, b, a;
};

// Zero means no converter reads this format.
int sourceBytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGBA8888: return 4;
    case PixelFormat::RGB888: return 3;
    case PixelFormat::I8: return 1;
    case PixelFormat::AI88: return 2;
    default: return 0;
    }
}

// Zero means no converter writes this format from this source.
int targetBytesPerPixel(PixelFormat source, PixelFormat target) {
    switch (target) {
    case PixelFormat::RGBA8888: return 4;
    case PixelFormat::RGB888: return 3;
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88: return 2;
    case PixelFormat::I8: return 1;
    // Only sources that carry alpha have an alpha-only converter.
    case PixelFormat::A8: return (source == PixelFormat::RGBA8888 || source == PixelFormat::AI88) ? 1 : 0;
    default: return 0;
    }
}

// Expands any source to four channels: grey fills red, green and blue, and a missing alpha becomes
// opaque 255.
Rgba8 readPixel(const unsigned char* p, PixelFormat source) {
    switch (source) {
    case PixelFormat::RGBA8888: return {p[0], p[1], p[2], p[3]};
    case PixelFormat::RGB888: return {p[0], p[1], p[2], 255};
    case PixelFormat::I8: return {p[0], p[0], p[0], 255};
    default: return {p[0], p[0], p[0], p[1]}; // AI88
    }
}

void writeShort(unsigned char* out, std::uint16_t value) { std::memcpy(out, &value, sizeof(value)); }

void writePixel(unsigned char* out, const Rgba8& c, PixelFormat target) {
    // Integer luma weights with rounding: pure red 255 gives (76245 + 500) / 1000 = 76.
    const unsigned y = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
    switch (target) {
    case PixelFormat::RGBA8888:
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        break;
    case PixelFormat::RGB888:
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
        break;
    case PixelFormat::RGB565:
        // Keeps the top bits of each channel: (255, 128, 0) gives 0xF800 | 0x0400 = 0xFC00, stored
        // in host byte order by writeShort.
        writeShort(out, static_cast<std::uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)));
        break;
    case PixelFormat::RGBA4444:
        writeShort(out, static_cast<std::uint16_t>((c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4)));
        break;
    case PixelFormat::RGB5A1:
        // Alpha survives as one bit, set only when alpha is at least 128.
        writeShort(out, static_cast<std::uint16_t>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7)));
        break;
    case PixelFormat::I8:
        out[0] = static_cast<unsigned char>(y);
        break;
    case PixelFormat::AI88:
        out[0] = static_cast<unsigned char>(y), out[1] = static_cast<unsigned char>(c.a);
        break;
    default: // A8
        out[0] = static_cast<unsigned char>(c.a);
        break;
    }
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() = default;

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    // The upper bound on levels comes from Image so that any image's level list fits.
    if (!mipmaps || mipmapsNum < 1 || mipmapsNum > Image::kMaxMipmaps || pixelsWide <= 0 || pixelsHigh <= 0) {
        log("Texture2D: no level or an empty size");
        return false;
    }
    const PixelFormatInfo* info = findInfo(pixelFormat);
    if (!info) {
        log("Texture2D: pixel format %d has no GL form", static_cast<int>(pixelFormat));
        return false;
    }
    const Configuration* configuration = Configuration::getInstance();
    // A compressed format passes when the configuration reports any one of the four compression
    // families.
    if (info->compressed && !configuration->supportsPVRTC() && !configuration->supportsETC() &&
        !configuration->supportsS3TC() && !configuration->supportsATITC()) {
        log("Texture2D: compressed format %d is not supported by the GPU", static_cast<int>(pixelFormat));
        return false;
    }

    // Every level must hold the bytes its size needs; rows are packed (the alignment below divides them).
    {
        // These sizes halve just as the upload loop below does, so each level is checked against
        // the size it will be uploaded at.
        std::int64_t w = pixelsWide, h = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const MipmapInfo& level = mipmaps[i];
            // The compressed formats with an entry are PVRTC: at least 2 x 2 blocks of 8 bytes per level.
            const std::int64_t needed =
                info->compressed ? static_cast<std::int64_t>(detail::pvrtcDataSize(
                                       static_cast<int>(w), static_cast<int>(h), info->bpp == 2))
                                 : w * h * info->bpp / 8;
            // An uncompressed level with null data only allocates storage and needs no bytes, but
            // a compressed level always needs its data. For RGBA8888 at 64 x 32, level 0 needs
            // 8192 bytes and level 1 needs 2048.
            const bool missing = info->compressed ? (!level.address || level.len < needed)
                                                  : (level.address && level.len < needed);
            // Null data is allowed only for a single level.
            if (missing || (mipmapsNum > 1 && !level.address)) {
                log("Texture2D: level %d holds too few bytes for %lld x %lld", i, static_cast<long long>(w),
                    static_cast<long long>(h));
                return false;
            }
            w = std::max<std::int64_t>(w / 2, 1);
            h = std::max<std::int64_t>(h / 2, 1);
        }
    }

    // Several levels or compressed data use 1, because smaller levels' rows need not share the
    // first row's divisors. One RGB565 level 6 pixels wide has 12-byte rows and gets 4.
    const int alignment = (mipmapsNum == 1 && !info->compressed)
                              ? unpackAlignment(static_cast<std::int64_t>(pixelsWide) * info->bpp / 8)
                              : 1;
    gl().pixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    drainGLErrors();
    // The handle owns the new name, so every return before the move below lets it go.
    GLTexture texture = makeGLTexture();
    GL::bindTexture2D(texture.get());

    const bool mipmapped = mipmapsNum > 1;
    // Filters are set before the first upload; a mipmapped minifying filter without mipmaps would
    // leave a single-level texture incomplete in GL ES.
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilterFor(mipmapped, _antialiasEnabled));
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info->compressed) {
            gl().compressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, level.len,
                                      level.address);
        } else {
            // Null level data makes GL allocate uninitialised storage of this size.
            gl().texImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height, 0,
                            info->format, info->type, level.address);
        }
        const GLenum error = gl().getError();
        if (error != GL_NO_ERROR) {
            log("Texture2D: GL error 0x%04X uploading level %d of %d x %d", error, i, width, height);
            // No half-made texture is kept: the handle deletes the new name; the old texture stays.
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // Fields are assigned only after every level has uploaded, so a failure above leaves all of
    // them as they were.
    _name = std::move(texture);
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset here; initWithImage and initWithString set the real value after success.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapped;
    // Every new texture starts with the plain position-and-texture program.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(kShaderPositionTexture));
    return true;
}

bool Texture2D::initWithData(const void* data, std::int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // Clamped into the level's 32-bit field: a negative length becomes 0, and a larger one is
    // capped and then still checked against the size.
    level.len = static_cast<std::int32_t>(std::clamp<std::int64_t>(dataLen, 0, INT32_MAX));
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, g_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image || !image->getData() || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("Texture2D: no image to make a texture from");
        return false;
    }
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // 0 means the GPU facts were not gathered yet; GL itself then refuses what it cannot hold.
    if (maxTextureSize > 0 && (imageWidth > maxTextureSize || imageHeight > maxTextureSize)) {
        log("Texture2D: image of %d x %d is larger than the maximum texture size %d", imageWidth, imageHeight,
            maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE and AUTO both mean keep the image's own format.
    const PixelFormat wanted = (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;

    // Mipmapped and compressed images upload in their own format, and the wanted format is ignored
    // for them.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                               imageHeight);
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                            Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    }

    unsigned char* outData = nullptr;
    std::int64_t outDataLen = 0;
    // NONE comes back only when the conversion buffer cannot be allocated; a pair without a
    // converter returns the image's format and data unchanged.
    const PixelFormat pixelFormat =
        convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, wanted, &outData, &outDataLen);
    if (pixelFormat == PixelFormat::NONE) {
        return false;
    }
    const bool ok = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight,
                                 Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    // Frees only a buffer the conversion made; the image keeps ownership of its own data.
    if (outData != image->getData()) {
        std::free(outData);
    }
    if (ok) {
        // Set after success because initWithMipmaps resets the flag to false.
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    }
    return ok;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition) {
    if (!text || text[0] == '\0') {
        return false;
    }
    int vertical = 0;
    // Vertical alignment fills the high nibble and horizontal the low one: TOP with LEFT gives
    // 0x11, CENTER with CENTER gives 0x33.
    switch (definition._verticalAlignment) {
    case TextVAlignment::TOP: vertical = 0x10; break;
    case TextVAlignment::CENTER: vertical = 0x30; break;
    case TextVAlignment::BOTTOM: vertical = 0x20; break;
    default: return false;
    }
    // Any horizontal alignment other than LEFT or CENTER gets 0x02.
    int horizontal = 0x02;
    if (definition._horizontalAlignment == TextHAlignment::LEFT) {
        horizontal = 0x01;
    } else if (definition._horizontalAlignment == TextHAlignment::CENTER) {
        horizontal = 0x03;
    }
    const auto align = static_cast<Device::TextAlign>(vertical | horizontal);

    FontDefinition scaled = definition;
    const float scale = _contentScaleFactor;
    // Truncates toward zero: size 15 at scale 1.5 becomes 22.
    scaled._fontSize = static_cast<int>(static_cast<float>(definition._fontSize) * scale);
    scaled._dimensions = Size(definition._dimensions.width * scale, definition._dimensions.height * scale);
    scaled._stroke._size = definition._stroke._size * scale;
    scaled._shadow._enabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data bytes = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    // Device output is taken as four bytes per pixel, so fewer than width x height x 4 bytes is
    // refused.
    if (bytes.isNull() || width <= 0 || height <= 0 ||
        bytes.getSize() < static_cast<std::int64_t>(width) * height * 4) {
        return false;
    }

    PixelFormat pixelFormat = g_defaultAlphaPixelFormat;
    unsigned char* outData = bytes.getBytes();
    std::int64_t outDataLen = static_cast<std::int64_t>(width) * height * 4;
    // A pair without a converter returns RGBA8888 and the drawn bytes unchanged.
    if (pixelFormat != PixelFormat::AUTO && pixelFormat != PixelFormat::RGBA8888) {
        pixelFormat = convertDataToFormat(bytes.getBytes(), outDataLen, PixelFormat::RGBA8888, pixelFormat, &outData,
                                          &outDataLen);
        if (pixelFormat == PixelFormat::NONE) {
            return false;
        }
    } else {
        pixelFormat = PixelFormat::RGBA8888;
    }
    const bool ok = initWithData(outData, outDataLen, pixelFormat, width, height,
                                 Size(static_cast<float>(width), static_cast<float>(height)));
    // The Data object owns the drawn bytes, so only a converted copy is freed.
    if (outData != bytes.getBytes()) {
        std::free(outData);
    }
    if (ok) {
        _hasPremultipliedAlpha = premultiplied;
    }
    return ok;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    const PixelFormatInfo* info = findInfo(_pixelFormat);
    // Needs an uploaded texture in an uncompressed format from the table.
    if (!_name || !info || info->compressed) {
        return false;
    }
    drainGLErrors();
    GL::bindTexture2D(_name.get());
    // Binds the texture as a side effect; GL reports a rectangle outside level 0 as an error, and
    // this method then returns false.
    gl().texSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    const GLenum error = gl().getError();
    if (error != GL_NO_ERROR) {
        log("Texture2D: GL error 0x%04X updating %d x %d at (%d, %d)", error, width, height, offsetX, offsetY);
        return false;
    }
    return true;
}

void Texture2D::applyFilterParameters() const {
    // Leaves this texture bound.
    GL::bindTexture2D(_name.get());
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilterFor(_hasMipmaps, _antialiasEnabled));
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

void Texture2D::setAliasTexParameters() {
    // Returning when nothing changes avoids rebinding and resetting the filters.
    if (!_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = false;
    // With no texture yet only the flag changes; initWithMipmaps reads it at the next upload.
    if (_name) {
        applyFilterParameters();
    }
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = true;
    if (_name) {
        applyFilterParameters();
    }
}

void Texture2D::setContentScaleFactor(float scale) {
    // Written as a negated test so that NaN is refused too.
    if (!(scale > 0.0f)) {
        log("Texture2D: content scale factor %f refused; it stays %f", static_cast<double>(scale),
            static_cast<double>(_contentScaleFactor));
        return;
    }
    _contentScaleFactor = scale;
}

Size Texture2D::getContentSize() const {
    const float scale = _contentScaleFactor;
    // 200 x 100 pixels at scale 2 give 100 x 50 points.
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) { _shaderProgram = program; }

unsigned int Texture2D::getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    const PixelFormatInfo* info = findInfo(format);
    return info ? static_cast<unsigned int>(info->bpp) : 0;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { g_defaultAlphaPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return g_pixelFormatInfoMap; }

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, std::int64_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, std::int64_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    const int inBytes = sourceBytesPerPixel(originFormat);
    const int outBytes = targetBytesPerPixel(originFormat, format);
    // In each case that returns here, the outputs still point at the input, so the caller's
    // pointer comparison tells no new buffer was made.
    if (format == originFormat || format == PixelFormat::AUTO || inBytes == 0 || outBytes == 0 || !data ||
        dataLen <= 0) {
        return originFormat;
    }
    // Trailing bytes short of a whole pixel are dropped: 10 bytes of RGB888 are 3 pixels, which
    // become 6 bytes of RGBA4444.
    const std::int64_t pixels = dataLen / inBytes;
    const std::int64_t length = pixels * outBytes;
    // At least one byte is requested, so data shorter than one pixel still gets a buffer, with a
    // length of 0.
    auto* converted = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(std::max<std::int64_t>(length, 1))));
    if (!converted) {
        log("Texture2D: cannot allocate %lld bytes for a pixel conversion", static_cast<long long>(length));
        *outData = nullptr;
        *outDataLen = 0;
        return PixelFormat::NONE;
    }
    for (std::int64_t i = 0; i < pixels; ++i) {
        writePixel(converted + i * outBytes, readPixel(data + i * inBytes, originFormat), format);
    }
    *outData = converted;
    *outDataLen = length;
    return format;
}

std::string Texture2D::getDescription() const {
    return formatString("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name.get(),
                        static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
                        static_cast<double>(_maxT));
}

} // namespace gale
