/*
 * Parses atlas text into pages and regions and builds attachments from them. The text is read line
 * by line. A blank line ends a page; the next non-blank line names a new page, followed by its
 * header lines. Every other line names a region, followed by its block of value lines. Each region
 * links to its page and takes its texture coordinates from that page's size. Textures are made and
 * freed through hooks held as a service, and the attachment loader finds regions by path and
 * copies their geometry into region and mesh attachments. Any malformed block disposes the whole
 * atlas, and null is returned.
 */
#include "skeleton/Atlas.h"

#include "skeleton/Extension.h"
#include "skeleton/internal/Util.h"

#include "core/Log.h"
#include "core/Services.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace skel {

using detail::copyText;
using detail::newZeroed;

namespace {

// The installed hooks: a listed service, so the end of the run finds them gone.
const skTextureHooks& textureHooks() {
    // An all-null set is returned when no hooks are installed, so callers only need to test the
    // function pointers.
    static const skTextureHooks none{};
    const skTextureHooks* hooks = gale::Service<skTextureHooks>::get();
    return hooks ? *hooks : none;
}

// A run of text [begin, end), not NUL-terminated.
struct Str {
    const char* begin;
    const char* end;
    int length() const { return static_cast<int>(end - begin); }
};

// Reads lines out of one atlas text; each reader keeps its own cursor.
struct LineReader {
    const char* cursor;
    const char* end;

    static void trim(Str* str) {
        while (str->begin < str->end && std::isspace(static_cast<unsigned char>(*str->begin))) ++str->begin;
        while (str->end > str->begin && std::isspace(static_cast<unsigned char>(str->end[-1]))) --str->end;
    }

    // False at the end of the text.
    bool readLine(Str* line) {
        // Splits at '\n' only; a '\r' before it is removed by the trim. The last line needs no
        // newline.
        if (cursor == end) return false;
        line->begin = cursor;
        while (cursor != end && *cursor != '\n') ++cursor;
        line->end = cursor;
        if (cursor != end) ++cursor;
        trim(line);
        return true;
    }

    // The trimmed text after the line's first colon; false when the line is missing or has no colon.
    bool readValue(Str* value) {
        Str line;
        if (!readLine(&line)) return false;
        // memchr is bounded by the line's length because the text is not NUL-terminated.
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', static_cast<std::size_t>(line.length())));
        if (!colon) return false;
        value->begin = colon + 1;
        value->end = line.end;
        trim(value);
        return true;
    }

    // Up to four comma-separated values (the fourth takes the rest of the line); -1 when the line is
    // missing, 0 when it has no colon, else how many values it had. Absent values are empty.
    int readTuple(Str tuple[4]) {
        // For example, "xy: 10, 20" gives "10" and "20" and returns 2; "pad: 1,2,3,4,5" returns 4,
        // with the fourth value "4,5".
        for (int i = 0; i < 4; ++i) tuple[i] = Str{nullptr, nullptr};
        Str line;
        if (!readLine(&line)) return -1;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', static_cast<std::size_t>(line.length())));
        if (!colon) return 0;
        const char* start = colon + 1;
        int i = 0;
        for (; i < 3; ++i) {
            const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<std::size_t>(line.end - start)));
            if (!comma) break;
            tuple[i] = Str{start, comma};
            trim(&tuple[i]);
            start = comma + 1;
        }
        tuple[i] = Str{start, line.end};
        trim(&tuple[i]);
        return i + 1;
    }
};

// A number read as strtol in base 10 from the start of the value; 0 for an absent value, saturated to int.
int toInt(Str str) {
    if (!str.begin || str.begin == str.end) return 0;
    // The value is copied into a bounded, NUL-terminated buffer because strtol needs one; at most
    // 31 characters are read, so "12px" gives 12 and "abc" gives 0.
    char buffer[32];
    int n = str.length() < 31 ? str.length() : 31;
    std::memcpy(buffer, str.begin, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    long value = std::strtol(buffer, nullptr, 10);
    // long may be wider than int, so values out of range are clamped.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// value compared over its own length with the start of word (strncmp(value, word, length)).
bool isPrefixOf(Str value, const char* word) {
    // For example, "Mip" matches "MipMap", while "MipMapX" does not.
    int length = value.length();
    int wordLength = static_cast<int>(std::strlen(word));
    if (length > wordLength + 1) return false;
    // Past the word's end strncmp compares with its NUL, which a non-empty value character never matches.
    return length <= wordLength && std::strncmp(value.begin, word, static_cast<std::size_t>(length)) == 0;
}

// An entry's position in these arrays is the value stored in a page's format or filter.
const char* const kFormatNames[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888",
                                    "RGBA8888"};
const char* const kFilterNames[] = {"Nearest", "Linear", "MipMap", "MipMapNearestNearest", "MipMapLinearNearest",
                                    "MipMapNearestLinear", "MipMapLinearLinear"};

// Searched from the last entry, so a short prefix ("MipMap") finds the last entry it begins.
int indexOf(const char* const* names, int count, Str value) {
    // An absent tuple value gives -1; "Linear" finds 1, and "MipMap" finds 6.
    if (!value.begin) return -1;
    for (int i = count - 1; i >= 0; --i)
        if (isPrefixOf(value, names[i])) return i;
    return -1;
}

skAtlasRegion* newRegion() {
    return newZeroed<skAtlasRegion>();
}

void disposeRegion(skAtlasRegion* region) {
    skFree(region->name);
    skFree(region->splits);
    skFree(region->pads);
    skFree(region);
}

// Four ints from a full tuple, used for split and pad values; the array is owned by the region and
// freed with it.
int* copyInts(const Str tuple[4]) {
    int* values = detail::newArray<int>(4);
    for (int i = 0; i < 4; ++i) values[i] = toInt(tuple[i]);
    return values;
}

// The region block after its name line; false when a line is missing or malformed.
bool readRegion(LineReader* reader, skAtlasRegion* region) {
    Str value;
    Str tuple[4];
    if (!reader->readValue(&value)) return false;
    region->rotate = isPrefixOf(value, "true");
    // Position and size must each have exactly two values.
    if (reader->readTuple(tuple) != 2) return false;
    region->x = toInt(tuple[0]);
    region->y = toInt(tuple[1]);
    if (reader->readTuple(tuple) != 2) return false;
    region->width = toInt(tuple[0]);
    region->height = toInt(tuple[1]);
    // A four-value line after the size is the split line, and the next four-value line is the pad
    // line. The first line with fewer values is the original size, so count carries over to it.
    int count = reader->readTuple(tuple);
    if (count == 4) {
        region->splits = copyInts(tuple);
        count = reader->readTuple(tuple);
        if (count == 4) {
            region->pads = copyInts(tuple);
            count = reader->readTuple(tuple);
        }
    }
    // A count below 1 means the line is missing or has no colon.
    if (count < 1) return false;
    region->originalWidth = toInt(tuple[0]);
    region->originalHeight = toInt(tuple[1]);
    // The offset line only has to exist; absent values give 0.
    if (reader->readTuple(tuple) < 0) return false;
    region->offsetX = toInt(tuple[0]);
    region->offsetY = toInt(tuple[1]);
    if (!reader->readValue(&value)) return false;
    region->index = toInt(value);
    return true;
}

void computeUVs(skAtlasRegion* region) {
    const skAtlasPage* page = region->page;
    if (page->width <= 0 || page->height <= 0) return; // no texture: nothing to divide by
    // In float: the file's numbers may be as large as an int holds, and their sums larger.
    float width = static_cast<float>(page->width), height = static_cast<float>(page->height);
    float x = static_cast<float>(region->x), y = static_cast<float>(region->y);
    // A rotated region lies turned in the page, so its packed width is its height. For example, x
    // 10, width 20 and height 40, rotated on a 100-wide page, give minU 0.1 and maxU 0.5.
    float packedWidth = static_cast<float>(region->rotate ? region->height : region->width);
    float packedHeight = static_cast<float>(region->rotate ? region->width : region->height);
    region->minU = x / width;
    region->minV = y / height;
    region->maxU = (x + packedWidth) / width;
    region->maxV = (y + packedHeight) / height;
}

// The page block after its name line: size, format, filter and repeat lines.
bool readPageHeader(LineReader* reader, skAtlasPage* page) {
    Str tuple[4];
    int count = reader->readTuple(tuple);
    // A two-value first line is the page size; otherwise that line is already the format line, and
    // the size stays 0 from the zeroed page.
    if (count == 2) {
        page->width = toInt(tuple[0]);
        page->height = toInt(tuple[1]);
        count = reader->readTuple(tuple);
    }
    if (count < 1) return false;
    // Unknown names give -1.
    page->format = indexOf(kFormatNames, 7, tuple[0]);
    if (reader->readTuple(tuple) < 1) return false;
    // The min and mag filters share one line.
    page->minFilter = indexOf(kFilterNames, 7, tuple[0]);
    page->magFilter = indexOf(kFilterNames, 7, tuple[1]);
    Str value;
    if (!reader->readValue(&value)) return false;
    page->uWrap = page->vWrap = SK_ATLAS_WRAP_NONE;
    // "none", or a prefix of it, keeps no wrapping. "x" repeats u and clamps v, "y" does the
    // reverse, and any other value repeats both.
    if (!isPrefixOf(value, "none")) {
        char first = value.length() > 0 ? *value.begin : '\0';
        page->uWrap = first == 'x' ? SK_ATLAS_REPEAT : first == 'y' ? SK_ATLAS_CLAMP_TO_EDGE : SK_ATLAS_REPEAT;
        page->vWrap = first == 'x' ? SK_ATLAS_CLAMP_TO_EDGE : first == 'y' ? SK_ATLAS_REPEAT : SK_ATLAS_REPEAT;
    }
    return true;
}

skAtlasRegion* regionLoaderFind(skAtlasAttachmentLoader* self, const char* path) {
    skAtlasRegion* region = skAtlas_findRegion(self->atlas, path);
    // Records the error on the loader when the path names no region.
    if (!region) skAttachmentLoader_setError(&self->super, "Region not found: ", path);
    return region;
}

// A template because both mesh types carry these same fields; the region becomes the mesh's
// renderer object.
template <typename Mesh> void bindMesh(Mesh* mesh, const skAtlasRegion* region) {
    mesh->rendererObject = const_cast<skAtlasRegion*>(region);
    mesh->regionU = region->minU;
    mesh->regionV = region->minV;
    mesh->regionU2 = region->maxU;
    mesh->regionV2 = region->maxV;
    mesh->regionRotate = region->rotate;
    mesh->regionOffsetX = region->offsetX;
    mesh->regionOffsetY = region->offsetY;
    mesh->regionWidth = region->width;
    mesh->regionHeight = region->height;
    mesh->regionOriginalWidth = region->originalWidth;
    mesh->regionOriginalHeight = region->originalHeight;
}

skAttachment* atlasNewAttachment(skAttachmentLoader* loader, skSkin*, skAttachmentType type, const char* name,
                                 const char* path) {
    // loader must be the super of an skAtlasAttachmentLoader, as skAtlasAttachmentLoader_create
    // installs this function on it.
    auto* self = reinterpret_cast<skAtlasAttachmentLoader*>(loader);
    switch (type) {
    case SK_ATTACHMENT_REGION: {
        skAtlasRegion* region = regionLoaderFind(self, path);
        if (!region) return nullptr;
        skRegionAttachment* attachment = skRegionAttachment_create(name);
        attachment->rendererObject = region;
        skRegionAttachment_setUVs(attachment, region->minU, region->minV, region->maxU, region->maxV, region->rotate);
        attachment->regionOffsetX = region->offsetX;
        attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width;
        attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth;
        attachment->regionOriginalHeight = region->originalHeight;
        return &attachment->super;
    }
    case SK_ATTACHMENT_BOUNDING_BOX:
        // Bounding boxes need no region.
        return &skBoundingBoxAttachment_create(name)->super;
    case SK_ATTACHMENT_MESH: {
        skAtlasRegion* region = regionLoaderFind(self, path);
        if (!region) return nullptr;
        skMeshAttachment* attachment = skMeshAttachment_create(name);
        bindMesh(attachment, region);
        return &attachment->super;
    }
    case SK_ATTACHMENT_SKINNED_MESH: {
        skAtlasRegion* region = regionLoaderFind(self, path);
        if (!region) return nullptr;
        skSkinnedMeshAttachment* attachment = skSkinnedMeshAttachment_create(name);
        bindMesh(attachment, region);
        return &attachment->super;
    }
    default:
        // Any other type records an error and makes nothing.
        skAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
}

} // namespace

void skAtlas_setTextureHooks(const skTextureHooks* hooks) {
    // Null removes the service. Otherwise an existing slot is overwritten in place, so code
    // already holding it sees the new hooks; if there is no slot, a copy is installed.
    if (!hooks) {
        gale::Service<skTextureHooks>::destroy();
    } else if (skTextureHooks* live = gale::Service<skTextureHooks>::get()) {
        *live = *hooks; // the same slot for every atlas the node layer makes
    } else {
        gale::Service<skTextureHooks>::install("SkeletonTextureHooks", new skTextureHooks(*hooks));
    }
}

skAtlas* skAtlas_create(const char* text, int length, const char* dir, void* rendererObject) {
    if (!text || length < 0) return nullptr;
    std::string directory = dir ? dir : "";
    // A trailing separator is added so page names can be joined to the directory; "data" and
    // "hero.png" give "data/hero.png".
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';

    skAtlas* self = newZeroed<skAtlas>();
    self->rendererObject = rendererObject;
    LineReader reader{text, text + length};
    skAtlasPage* page = nullptr;
    skAtlasPage* lastPage = nullptr;
    skAtlasRegion* lastRegion = nullptr;
    Str line;
    while (reader.readLine(&line)) {
        // A blank line ends the current page, so the next non-blank line names a new one.
        if (line.length() == 0) {
            page = nullptr;
            continue;
        }
        if (!page) {
            std::string name(line.begin, line.end);
            page = skAtlasPage_create(self, name.c_str());
            // Pages and regions are appended to keep file order, so findRegion returns the first
            // of any duplicate names.
            if (lastPage) lastPage->next = page;
            else self->pages = page;
            lastPage = page;
            // The page is already linked, so disposing the atlas also frees it.
            if (!readPageHeader(&reader, page)) {
                skAtlas_dispose(self);
                return nullptr;
            }
            // The texture is made only after the header is read, so the hook sees the page's
            // format, filters and wrapping.
            skAtlasPage_createTexture(page, (directory + name).c_str());
            continue;
        }
        skAtlasRegion* region = newRegion();
        region->name = copyText(line.begin, static_cast<std::size_t>(line.length()));
        region->page = page;
        if (lastRegion) lastRegion->next = region;
        else self->regions = region;
        lastRegion = region;
        if (!readRegion(&reader, region)) {
            skAtlas_dispose(self);
            return nullptr;
        }
        // Computed after the region block, using the size of the page that the texture hook may
        // have set.
        computeUVs(region);
    }
    return self;
}

skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // The later of the last '/' and the last '\\' ends the directory: "art/hero.atlas" gives
    // "art", "/hero.atlas" keeps "/" alone, and a bare name gives none.
    const char* last = slash > backslash ? slash : backslash;
    std::string dir;
    if (last == path) dir = std::string(path, 1);
    else if (last) dir = std::string(path, last);
    int length = 0;
    char* data = skUtil_readFile(path, &length);
    if (!data) {
        gale::log("Skeleton: Unable to read atlas file: %s", path);
        return nullptr;
    }
    skAtlas* atlas = skAtlas_create(data, length, dir.c_str(), rendererObject);
    // The file data is freed right after parsing because page and region names are copied.
    skFree(data);
    if (!atlas) gale::log("Skeleton: Malformed atlas file: %s", path);
    return atlas;
}

void skAtlas_dispose(skAtlas* self) {
    if (!self) return;
    skAtlasPage* page = self->pages;
    while (page) {
        skAtlasPage* next = page->next;
        // Textures are disposed while their pages still exist.
        skAtlasPage_disposeTexture(page);
        skFree(page->name);
        skFree(page);
        page = next;
    }
    skAtlasRegion* region = self->regions;
    while (region) {
        skAtlasRegion* next = region->next;
        disposeRegion(region);
        region = next;
    }
    skFree(self);
}

skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name) {
    if (!name) return nullptr;
    // Exact match only; the first region with the name wins.
    for (skAtlasRegion* region = self->regions; region; region = region->next)
        if (std::strcmp(region->name, name) == 0) return region;
    return nullptr;
}

skAtlasPage* skAtlasPage_create(skAtlas* atlas, const char* name) {
    skAtlasPage* self = newZeroed<skAtlasPage>();
    self->atlas = atlas;
    self->name = copyText(name);
    return self;
}

void skAtlasPage_createTexture(skAtlasPage* self, const char* path) {
    // The hook is expected to set rendererObject and the page size; without a texture, the zeroed
    // size makes computeUVs leave the regions' coordinates at zero.
    if (const auto create = textureHooks().createTexture) create(self, path);
    if (!self->rendererObject) {
        // Regions of this page get no texture coordinates, and drawing skips them.
        self->width = self->height = 0;
        gale::log("Skeleton: No texture for atlas page: %s", path);
    }
}

void skAtlasPage_disposeTexture(skAtlasPage* self) {
    // The dispose hook runs only for a page that has a texture; rendererObject is cleared either
    // way.
    if (const auto dispose = textureHooks().disposeTexture; self->rendererObject && dispose) dispose(self);
    self->rendererObject = nullptr;
}

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas) {
    skAtlasAttachmentLoader* self = newZeroed<skAtlasAttachmentLoader>();
    // Attachments are made by atlasNewAttachment, which looks regions up in this atlas.
    self->super.newAttachment = atlasNewAttachment;
    self->atlas = atlas;
    return self;
}

} // namespace skel
