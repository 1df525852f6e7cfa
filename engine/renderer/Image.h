// Image - decodes the bytes of an image file (PNG, JPEG, TIFF, WebP, TGA, and the GPU texture containers
// PVR, PKM, DDS and KTX; gzip- or CCZ-wrapped too) or takes raw RGBA pixels, into pixel data in a
// texture pixel format (one buffer, or one per mipmap level), ready for upload; and writes an image out
// as a PNG or JPEG file. No GL here. The codec libraries stay inside Image.cpp and internal/.
#pragma once

#include "core/Ref.h"
#include "renderer/PixelFormat.h"

#include <cstdint>
#include <string>

namespace gale {

struct TGAImage;
namespace detail {
class ContainerImage;
}

class Image : public Ref {
public:
    /// Containers recognised by their leading bytes; TGA and RAW_DATA are never detected.
    enum class Format : std::int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    /// One mipmap level: borrowed pointer into the image's own buffers.
    struct MipmapInfo {
        unsigned char* address = nullptr;
        std::int32_t len = 0;
    };

    static constexpr int kMaxMipmaps = 16;

    Image();
    ~Image() override;

    /// Resolves the name through the file utilities, reads the file and decodes it; the full path is kept
    /// (getFilePath). False when the file is missing, empty or does not decode; the image is then left as
    /// it was.
    bool initWithImageFile(const std::string& path);
    /// The same for a full path, without path resolution and without the file-utilities instance, so
    /// any thread may call it.
    bool initWithImageFileThreadSafe(const std::string& fullPath);

    /// Decodes bytes of any supported container. The bytes are borrowed and not retained. On failure
    /// (empty, damaged, truncated, unsupported or oversized input) the result is false, one line is
    /// logged and the image is left as it was.
    bool initWithImageData(const unsigned char* data, std::int64_t dataLen);

    /// Copies width x height RGBA8888 pixels (8 bits per component). False when a side is 0 or over
    /// kMaxImageSide, the bits per component are not 8, or dataLen is shorter than width x height x 4.
    bool initWithRawData(const unsigned char* data, std::int64_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    /// Writes a PNG when the lower-cased name contains ".png", else a JPEG at full quality. RGBA8888
    /// images keep their alpha only in a PNG without isToRGB (premultiplied colours are restored to
    /// straight ones); RGB888 and RGBA8888 can be saved, other formats are refused. The file is written
    /// to a temporary name and renamed, so a failed save leaves any old file whole. False on failure.
    bool saveToFile(const std::string& filename, bool isToRGB = true);
    /// As above, with the file type given instead of taken from the name: PNG or JPG; any other type
    /// is refused (false, logged).
    bool saveToFile(const std::string& filename, Format type, bool isToRGB);

    /// Whether PVR data carries premultiplied alpha (process-wide).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    /// Whether the render format has an alpha channel / is a compressed format; false for a format
    /// without an entry in the pixel format table (NONE among them).
    bool hasAlpha() const;
    bool isCompressed() const;

    unsigned char* getData() const { return _data; } // borrowed
    std::int64_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    /// The container the leading bytes name; UNKNOWN when none matches (the bytes may still be TGA).
    static Format detectFormat(const unsigned char* data, std::int64_t dataLen);

private:
    // Each per-container decoder fills the fields on success only and logs its own failure.
    bool initWithPngData(const unsigned char* data, std::int64_t dataLen);
    bool initWithJpgData(const unsigned char* data, std::int64_t dataLen);
    bool initWithTiffData(const unsigned char* data, std::int64_t dataLen);
    bool initWithWebpData(const unsigned char* data, std::int64_t dataLen);
    bool initWithTGAData(TGAImage* tga);
    // PVR (version 2, then 3), PKM, DDS and KTX: levels kept for the GPU or decoded in software.
    bool initWithPVRData(const unsigned char* data, std::int64_t dataLen);
    bool initWithETCData(const unsigned char* data, std::int64_t dataLen);
    bool initWithS3TCData(const unsigned char* data, std::int64_t dataLen);
    bool initWithATITCData(const unsigned char* data, std::int64_t dataLen);
    /// Takes over a parsed container's buffers and level table; always true.
    bool adoptContainer(detail::ContainerImage& parsed, Format format);
    bool decodeDetected(const unsigned char* data, std::int64_t dataLen);

    static bool isPng(const unsigned char* data, std::int64_t dataLen);
    static bool isJpg(const unsigned char* data, std::int64_t dataLen);
    static bool isTiff(const unsigned char* data, std::int64_t dataLen);
    static bool isWebp(const unsigned char* data, std::int64_t dataLen);
    static bool isPvr(const unsigned char* data, std::int64_t dataLen);
    static bool isEtc(const unsigned char* data, std::int64_t dataLen);
    static bool isS3TC(const unsigned char* data, std::int64_t dataLen);
    static bool isATITC(const unsigned char* data, std::int64_t dataLen);

    /// Multiplies the colour of every RGBA8888 pixel by its alpha, (c x (a + 1)) >> 8, and sets the flag.
    void premultipliedAlpha();
    /// Takes over a malloc'd pixel buffer, freeing the one held.
    void adopt(unsigned char* data, std::int64_t dataLen, int width, int height, PixelFormat format,
               bool premultiplied);

    unsigned char* _data = nullptr; // malloc'd, owned
    std::int64_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false; // true when every mipmap level owns its own array (_data is level 0's)
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[kMaxMipmaps];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
};

} // namespace gale
