// SkeletonJson - reads a skeleton file (JSON) into skeleton data: bones, IK constraints, slots, skins
// with their attachments (made through an attachment loader over an atlas), events and animations. All
// lengths and positions are multiplied by scale. A structural problem fails the read with a one-line
// error text; a problem inside one animation only leaves that animation out. Every count and index the
// file gives is checked before it is used.
#pragma once

namespace skel {

struct skAtlas;
struct skAttachmentLoader;
struct skSkeletonData;

struct skSkeletonJson {
    float scale;
    skAttachmentLoader* attachmentLoader;
    char* error; // the last error, at most 255 characters; may be null
    int ownsLoader;
};

/// A reader with scale 1 and its own attachment loader over atlas (borrowed).
skSkeletonJson* skSkeletonJson_create(skAtlas* atlas);
void skSkeletonJson_dispose(skSkeletonJson* self);
/// Null (with error set) when the file cannot be read or the read fails.
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path);
/// The data of a NUL-terminated JSON text, owned by the caller; null with error set on failure.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json);

} // namespace skel
