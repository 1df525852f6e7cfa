// Texture2D - one GL texture with its pixel format, size, content size, premultiplied-alpha flag,
// mipmap flag and filtering mode, made from a decoded image, raw pixels or prebuilt mipmap levels.
// Also the pixel-format table (GL enums and bit depths) and the CPU conversions between the
// uncompressed formats. Every operation makes GL calls: main thread, context current.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/Device.h"
#include "renderer/GLHandle.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

#include <cstdint>
#include <map>
#include <string>

namespace gale {

class GLProgram;

class Texture2D : public Ref {
public:
    using PixelFormat = gale::PixelFormat;
    using MipmapInfo = Image::MipmapInfo;

    struct PixelFormatInfo {
        std::uint32_t internalFormat; // GL enum
        std::uint32_t format;         // GL enum; 0xFFFFFFFF for compressed formats
        std::uint32_t type;           // GL enum; 0xFFFFFFFF for compressed formats
        int bpp;                      // bits per pixel
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    Texture2D();
    ~Texture2D() override;

    /// Uploads the levels (each halving the size, never below 1) as a new GL texture. False when there
    /// is no level, a side is not positive, the format has no table entry (or is compressed and not
    /// supported), a level holds fewer bytes than its size needs, or GL reports an error. A failed call
    /// leaves the texture as it was: the half-made GL texture is deleted. Levels are borrowed.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    /// One level; null data only allocates the storage. The content size argument is not used: the
    /// content size becomes width x height.
    bool initWithData(const void* data, std::int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    /// In the default alpha pixel format.
    bool initWithImage(Image* image);
    /// In `format` (NONE or AUTO: the image's own format), converting uncompressed data first. False for
    /// a null or empty image, one above the maximum texture size, a format without a table entry, or a
    /// failed upload. The image is borrowed.
    bool initWithImage(Image* image, PixelFormat format);

    /// The text drawn by the platform's system-font renderer (Device), as one RGBA texture (converted
    /// to the default alpha pixel format when that is set). The font size, dimensions and stroke are
    /// scaled by this texture's content scale factor, so set that first; the shadow is not drawn.
    /// False for null or empty text, an unknown vertical alignment, or nothing drawn.
    bool initWithString(const char* text, const FontDefinition& definition);

    /// Replaces a rectangle of level 0. False before any upload or on a GL error.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    /// Nearest filtering (recorded, and applied when a GL texture exists).
    void setAliasTexParameters();
    /// Linear filtering (recorded, and applied when a GL texture exists).
    void setAntiAliasTexParameters();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    /// The GL texture name; 0 before the first upload.
    std::uint32_t getName() const { return _name.get(); }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    /// The content size in points (pixels divided by the content scale factor).
    Size getContentSize() const;
    /// Pixels per point, given by whoever makes the texture (the texture cache passes the director's);
    /// 1 until set. A factor that is not positive is refused (logged).
    void setContentScaleFactor(float scale);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiasEnabled; }

    /// Retains the program, releases the old one; null allowed.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _shaderProgram.get(); } // borrowed

    /// Bits per pixel of the texture's format; 0 for NONE and AUTO.
    unsigned int getBitsPerPixelForFormat() const;
    /// Bits per pixel of any format with a table entry; 0 otherwise.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    /// The format images are uploaded in by initWithImage(image); AUTO (keep the image's) at start.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    /// The thirteen formats a texture can hold.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    /// Converts whole pixels of `data` from `originFormat` to `format`. Returns the resulting format:
    /// `format` when converted (*outData is then a new buffer of *outDataLen bytes, allocated with
    /// std::malloc, which the caller frees with std::free); `originFormat` when the pair has no
    /// converter (*outData = data, *outDataLen = dataLen). NONE when a buffer cannot be had.
    static PixelFormat convertDataToFormat(const unsigned char* data, std::int64_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, std::int64_t* outDataLen);

    std::string getDescription() const;

private:
    void applyFilterParameters() const;

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLTexture _name; // 0 = none
    float _contentScaleFactor = 1.0f; // pixels per point
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize; // pixels
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    RefPtr<GLProgram> _shaderProgram;
    bool _antialiasEnabled = true;
};

/// How quads of `texture` blend: (ONE, ONE_MINUS_SRC_ALPHA) when its colours are premultiplied by
/// alpha, (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) otherwise and with no texture. A node drawing it
/// premultiplies its own colours by its opacity exactly in the first case.
inline BlendFunc blendFuncForTexture(const Texture2D* texture) {
    return texture && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                       : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

} // namespace gale
