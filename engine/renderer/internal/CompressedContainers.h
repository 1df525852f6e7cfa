// CompressedContainers - the parsers of the containers that carry GPU texture data: PVR (versions 2
// and 3), PKM (ETC1), DDS (DXT) and KTX (ATC). Each checks every declared size, offset and level
// length against the bytes present before it allocates, keeps the payload as level packets when the
// device samples it, and otherwise decodes the levels in software. No GL; the device's abilities come
// in as plain flags, so the parsers run on any thread.
#pragma once

#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gale::detail {

/// What the GPU samples directly, as the configuration reports it.
struct DeviceSupport {
    bool pvrtc = false;
    bool etc1 = false;
    bool s3tc = false;
    bool atitc = false;
    bool npot = false;
    bool bgra8888 = false;
};

/// A parsed container. It owns its buffers until Image takes them (release()).
class ContainerImage {
public:
    ContainerImage() = default;
    ContainerImage(const ContainerImage&) = delete;
    ContainerImage& operator=(const ContainerImage&) = delete;
    ~ContainerImage();

    /// Allocates the one buffer the levels point into; false (logged) when memory is short.
    bool allocate(std::uint64_t bytes);
    /// Appends a level with its own buffer of `bytes` (unpacked levels); null when memory is short.
    unsigned char* addOwnedLevel(std::uint64_t bytes);
    /// Appends a level designating `len` bytes at `offset` into the shared buffer.
    void addSharedLevel(std::uint64_t offset, std::uint64_t len);
    /// Frees what it holds and empties every field.
    void reset();
    /// Hands the buffers over: the caller frees them as the fields say.
    void release();

    unsigned char* data = nullptr; // malloc'd; with `unpack`, level 0's array
    std::int64_t dataLen = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    Image::MipmapInfo levels[Image::kMaxMipmaps];
    int levelCount = 0;
    bool unpack = false;               // every level owns its array
    std::optional<bool> premultiplied; // unset: the image keeps its own flag

private:
    void freeBuffers();
};

/// The format a device samples in place of one it cannot: ETC -> RGB888 without ETC1 support, the PVRTC
/// formats -> RGBA8888 without PVRTC support; any other format unchanged.
PixelFormat getDevicePixelFormat(PixelFormat format, const DeviceSupport& support);

/// Each parser gives false with one log line for data it refuses (the caller then discards `out`): a wrong tag or
/// version, an unknown format, sizes of 0 or above kMaxImageSide, levels or metadata that run past
/// the input, more than Image::kMaxMipmaps levels, or a shape the format cannot hold.
/// PVR version 2, then version 3. `pvrV2Premultiplied` is the flag version 2 images carry.
bool parsePVR(const unsigned char* data, std::size_t size, const DeviceSupport& support, bool pvrV2Premultiplied,
              ContainerImage* out);
/// PKM: one ETC1 level, decoded to RGB888.
bool parsePKM(const unsigned char* data, std::size_t size, ContainerImage* out);
/// DDS with DXT1, DXT3 or DXT5 levels; decoded to RGBA8888 without S3TC support.
bool parseDDS(const unsigned char* data, std::size_t size, const DeviceSupport& support, ContainerImage* out);
/// KTX with ATC levels; decoded to RGBA8888 without ATC support.
bool parseKTX(const unsigned char* data, std::size_t size, const DeviceSupport& support, ContainerImage* out);

} // namespace gale::detail
