/*
 * Turns skeleton JSON text into an skSkeletonData through a Reader that holds the loader object
 * and the data being filled. skSkeletonJson_readSkeletonData parses the text, copies the skeleton
 * header, then reads bones, IK constraints, slots and skins in that order; each later section
 * resolves names against the earlier ones, so this order is required. A failure in those sections
 * disposes the whole data and returns null. Events and animations come after: an animation with a
 * bad timeline is disposed and left out while the rest still load. Each failure leaves its message
 * in self->error, which every read clears first.
 */
#include "skeleton/SkeletonJson.h"

#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachment.h"
#include "skeleton/Extension.h"
#include "skeleton/Json.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Skin.h"
#include "skeleton/internal/Util.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace skel {

using detail::copyText;
using detail::newArray;

namespace {

// setError cuts the joined message to this many characters.
constexpr std::size_t kMaxErrorLength = 255;

// Joins message and detail (detail may be null), truncates the result, frees any previous error
// and stores a fresh copy.
void setError(skSkeletonJson* self, const char* message, const char* detail) {
    std::string text = message;
    if (detail) text += detail;
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    skFree(self->error);
    self->error = copyText(text.c_str());
}

// Counts direct children only; a null node counts as 0, so optional sections such as ik can be
// passed straight in.
int childCount(const Json* node) {
    int count = 0;
    for (const Json* c = node ? node->child : nullptr; c; c = c->next) ++count;
    return count;
}

// A string member, or def when it is absent or not a string.
const char* stringOr(Json* map, const char* key, const char* def) {
    Json* item = Json_getItem(map, key);
    return item && item->type == Json_String ? item->valueString : def;
}

// The member's text when it is a string, else null (wrongly typed required keys read as missing).
const char* requiredString(Json* map, const char* key) {
    return stringOr(map, key, nullptr);
}

// Any non-zero integer reading counts as true; def becomes 1 or 0 for a key that is absent.
bool readBool(Json* map, const char* key, bool def) {
    return Json_getInt(map, key, def ? 1 : 0) != 0;
}

// One colour channel of an RRGGBBAA text: -1 when the text is not 8 characters or the pair not hex.
float toColor(const char* value, int index) {
    if (!value || std::strlen(value) != 8) return -1;
    const char* pair = value + index * 2;
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
        return -1;
    char digits[3] = {pair[0], pair[1], '\0'};
    return static_cast<float>(std::strtoul(digits, nullptr, 16)) / 255.0f;
}

// Reading state for one parse: self carries the scale, the attachment loader and the error slot,
// and data is the skeleton data being filled. Each bool reader returns false only after fail has
// set an error, so callers just pass false upwards.
struct Reader {
    skSkeletonJson* self;
    skSkeletonData* data;

    // Always returns false, so a reader can end with return fail(...).
    bool fail(const char* message, const char* detail) {
        setError(self, message, detail);
        return false;
    }
    bool missing(const char* key) { return fail("Invalid or missing key: ", key); }

    // An array of numbers, each times scale. False when the member is missing or not such an array.
    bool readFloats(Json* map, const char* key, float scale, float** out, int* count) {
        Json* item = Json_getItem(map, key);
        // A member that is present but not an array is reported as missing, the same as an absent
        // one.
        if (!item || item->type != Json_Array) return missing(key);
        int n = childCount(item);
        // On a non-number element the array is freed again, and *out and *count are left
        // untouched.
        float* values = newArray<float>(n);
        int i = 0;
        for (Json* c = item->child; c; c = c->next, ++i) {
            if (c->type != Json_Number) {
                skFree(values);
                return missing(key);
            }
            // For example, a scale of 0.5 stores 10 as 5.
            values[i] = c->valueFloat * scale;
        }
        *out = values;
        *count = n;
        return true;
    }

    // Same as readFloats but unscaled, taking valueInt of each element.
    bool readInts(Json* map, const char* key, int** out, int* count) {
        Json* item = Json_getItem(map, key);
        if (!item || item->type != Json_Array) return missing(key);
        int n = childCount(item);
        int* values = newArray<int>(n);
        int i = 0;
        for (Json* c = item->child; c; c = c->next, ++i) {
            if (c->type != Json_Number) {
                skFree(values);
                return missing(key);
            }
            values[i] = c->valueInt;
        }
        *out = values;
        *count = n;
        return true;
    }

    // Triangles: whole triangles whose indexes name existing vertices.
    bool readTriangles(Json* map, int vertexCount, int** out, int* count) {
        // vertexCount counts points, not floats. The index count must be a multiple of 3 and every
        // index must lie in [0, vertexCount): six indexes under 4 vertices pass, seven fail.
        if (!readInts(map, "triangles", out, count)) return false;
        bool valid = *count % 3 == 0;
        for (int i = 0; valid && i < *count; ++i) valid = (*out)[i] >= 0 && (*out)[i] < vertexCount;
        if (valid) return true;
        // The array from readInts is freed and the outputs are reset, so the attachment keeps no
        // partial triangles when its caller disposes it.
        skFree(*out);
        *out = nullptr;
        *count = 0;
        return fail("Invalid mesh triangles: ", map->name);
    }

    // Without a color key the channels keep their defaults; otherwise each channel takes what
    // toColor returns, which is -1 for a text that is not 8 hex characters.
    void readColor(Json* map, float* r, float* g, float* b, float* a) {
        const char* color = stringOr(map, "color", nullptr);
        if (!color) return;
        *r = toColor(color, 0);
        *g = toColor(color, 1);
        *b = toColor(color, 2);
        *a = toColor(color, 3);
    }

    // bones must be a non-empty array. Parents are looked up only among bones already read, so a
    // parent listed after its child fails with Parent bone not found; this keeps parents ahead of
    // children in data->bones.
    bool readBones(Json* root) {
        Json* bones = Json_getItem(root, "bones");
        if (!bones || bones->type != Json_Array || !bones->child) return missing("bones");
        // Sized for every entry, but bonesCount grows only as bones are created, so dispose frees
        // exactly the bones that exist.
        data->bones = newArray<skBoneData*>(childCount(bones));
        for (Json* boneMap = bones->child; boneMap; boneMap = boneMap->next) {
            const char* name = requiredString(boneMap, "name");
            if (!name) return missing("name");
            skBoneData* parent = nullptr;
            const char* parentName = stringOr(boneMap, "parent", nullptr);
            if (parentName) {
                parent = skSkeletonData_findBone(data, parentName);
                if (!parent) return fail("Parent bone not found: ", parentName);
            }
            skBoneData* bone = skBoneData_create(name, parent);
            // Length and position are multiplied by the loader scale; rotation and the scale
            // factors are not.
            float scale = self->scale;
            bone->length = Json_getFloat(boneMap, "length", 0) * scale;
            bone->x = Json_getFloat(boneMap, "x", 0) * scale;
            bone->y = Json_getFloat(boneMap, "y", 0) * scale;
            bone->rotation = Json_getFloat(boneMap, "rotation", 0);
            bone->scaleX = Json_getFloat(boneMap, "scaleX", 1);
            bone->scaleY = Json_getFloat(boneMap, "scaleY", 1);
            bone->inheritScale = readBool(boneMap, "inheritScale", true);
            bone->inheritRotation = readBool(boneMap, "inheritRotation", true);
            bone->flipX = readBool(boneMap, "flipX", false);
            bone->flipY = readBool(boneMap, "flipY", false);
            data->bones[data->bonesCount++] = bone;
        }
        return true;
    }

    // The section is optional. Each constraint is stored in data before its bones are resolved, so
    // an early return still lets skSkeletonData_dispose free it.
    bool readIk(Json* root) {
        Json* ik = Json_getItem(root, "ik");
        if (!ik) return true;
        data->ikConstraints = newArray<skIkConstraintData*>(childCount(ik));
        for (Json* ikMap = ik->child; ikMap; ikMap = ikMap->next) {
            const char* name = requiredString(ikMap, "name");
            if (!name) return missing("name");
            Json* boneNames = Json_getItem(ikMap, "bones");
            if (!boneNames || boneNames->type != Json_Array) return missing("bones");
            skIkConstraintData* constraint = skIkConstraintData_create(name);
            data->ikConstraints[data->ikConstraintsCount++] = constraint;
            constraint->bonesCount = childCount(boneNames);
            constraint->bones = newArray<skBoneData*>(constraint->bonesCount);
            int i = 0;
            for (Json* boneName = boneNames->child; boneName; boneName = boneName->next, ++i) {
                // IK bones and targets must already exist, which is why readBones runs first.
                constraint->bones[i] = skSkeletonData_findBone(data, boneName->valueString);
                if (!constraint->bones[i]) return fail("IK bone not found: ", boneName->valueString);
            }
            const char* targetName = stringOr(ikMap, "target", nullptr);
            constraint->target = skSkeletonData_findBone(data, targetName);
            if (!constraint->target) return fail("Target bone not found: ", targetName);
            // bendPositive true gives +1 and false gives -1.
            constraint->bendDirection = readBool(ikMap, "bendPositive", true) ? 1 : -1;
            constraint->mix = Json_getFloat(ikMap, "mix", 1);
        }
        return true;
    }

    bool readSlots(Json* root) {
        Json* slots = Json_getItem(root, "slots");
        if (!slots) return true;
        data->slots = newArray<skSlotData*>(childCount(slots));
        for (Json* slotMap = slots->child; slotMap; slotMap = slotMap->next) {
            const char* name = requiredString(slotMap, "name");
            if (!name) return missing("name");
            const char* boneName = stringOr(slotMap, "bone", nullptr);
            // A missing bone key gives a null name, which findBone never matches, so it fails like
            // an unknown bone.
            skBoneData* bone = skSkeletonData_findBone(data, boneName);
            if (!bone) return fail("Slot bone not found: ", boneName);
            skSlotData* slot = skSlotData_create(name, bone);
            data->slots[data->slotsCount++] = slot;
            readColor(slotMap, &slot->r, &slot->g, &slot->b, &slot->a);
            const char* attachment = stringOr(slotMap, "attachment", nullptr);
            if (attachment) skSlotData_setAttachmentName(slot, attachment);
            slot->additiveBlending = readBool(slotMap, "additive", false);
        }
        return true;
    }

    // vertices are x,y pairs, so their count must be even, triangles index verticesCount/2 points,
    // and uvs need as many floats as vertices. For example, 8 floats give 4 points, triangle
    // indexes 0 to 3, and 8 uvs.
    bool readMesh(skMeshAttachment* mesh, Json* map) {
        float scale = self->scale;
        if (!readFloats(map, "vertices", scale, &mesh->vertices, &mesh->verticesCount)) return false;
        if (mesh->verticesCount % 2 != 0) return fail("Invalid mesh vertices: ", map->name);
        if (!readTriangles(map, mesh->verticesCount / 2, &mesh->triangles, &mesh->trianglesCount)) return false;
        int uvsCount = 0;
        if (!readFloats(map, "uvs", 1, &mesh->regionUVs, &uvsCount)) return false;
        if (uvsCount != mesh->verticesCount) return fail("Mesh uvs do not match its vertices: ", map->name);
        skMeshAttachment_updateUVs(mesh);
        readColor(map, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
        mesh->hullLength = Json_getInt(map, "hull", 0);
        // edges are optional, but when the key is present it must hold a valid number array.
        if (Json_getItem(map, "edges") && !readInts(map, "edges", &mesh->edges, &mesh->edgesCount)) return false;
        mesh->width = Json_getFloat(map, "width", 32) * scale;
        mesh->height = Json_getFloat(map, "height", 32) * scale;
        return true;
    }

    // The weighted encoding: per vertex n, then n groups of (bone index, x, y, weight).
    bool readSkinnedMesh(skSkinnedMeshAttachment* mesh, Json* map) {
        float scale = self->scale;
        if (!readFloats(map, "uvs", 1, &mesh->regionUVs, &mesh->uvsCount)) return false;
        if (mesh->uvsCount % 2 != 0) return fail("Invalid mesh uvs: ", map->name);
        Json* vertices = Json_getItem(map, "vertices");
        if (!vertices || vertices->type != Json_Array) return missing("vertices");
        // The first pass checks the whole encoding before anything is allocated; the second pass
        // copies it into bones and weights.
        std::vector<const Json*> values;
        for (const Json* c = vertices->child; c; c = c->next) {
            if (c->type != Json_Number) return missing("vertices");
            values.push_back(c);
        }
        const char* invalid = "Invalid skinned mesh vertices: ";
        std::size_t boneInts = 0, weightFloats = 0, vertexCount = 0;
        for (std::size_t i = 0; i < values.size();) {
            int n = values[i++]->valueInt;
            // Dividing the remaining count by 4 bounds n, so the groups cannot run past the end of
            // the array.
            if (n < 0 || static_cast<std::size_t>(n) > (values.size() - i) / 4) return fail(invalid, map->name);
            for (int b = 0; b < n; ++b, i += 4) {
                int boneIndex = values[i]->valueInt;
                if (boneIndex < 0 || boneIndex >= data->bonesCount) return fail(invalid, map->name);
            }
            // Trace: [2, 0,x,y,w, 1,x,y,w, 1, 3,x,y,w] gives boneInts 3+2=5, weightFloats 6+3=9
            // and vertexCount 2, so it needs 4 uvs.
            boneInts += 1 + static_cast<std::size_t>(n);
            weightFloats += 3 * static_cast<std::size_t>(n);
            ++vertexCount;
        }
        // Each vertex needs exactly one uv pair.
        if (vertexCount != static_cast<std::size_t>(mesh->uvsCount / 2)) return fail(invalid, map->name);
        mesh->bonesCount = static_cast<int>(boneInts);
        mesh->bones = newArray<int>(mesh->bonesCount);
        mesh->weightsCount = static_cast<int>(weightFloats);
        mesh->weights = newArray<float>(mesh->weightsCount);
        int b = 0, w = 0;
        for (std::size_t i = 0; i < values.size();) {
            int n = values[i++]->valueInt;
            // bones keeps each vertex's count ahead of its bone indexes, the input layout without
            // the floats.
            mesh->bones[b++] = n;
            for (int k = 0; k < n; ++k, i += 4) {
                mesh->bones[b++] = values[i]->valueInt;
                // x and y are scaled; the weight, the third value, is not.
                mesh->weights[w++] = values[i + 1]->valueFloat * scale;
                mesh->weights[w++] = values[i + 2]->valueFloat * scale;
                mesh->weights[w++] = values[i + 3]->valueFloat;
            }
        }
        if (!readTriangles(map, mesh->uvsCount / 2, &mesh->triangles, &mesh->trianglesCount)) return false;
        skSkinnedMeshAttachment_updateUVs(mesh);
        readColor(map, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
        mesh->hullLength = Json_getInt(map, "hull", 0);
        if (Json_getItem(map, "edges") && !readInts(map, "edges", &mesh->edges, &mesh->edgesCount)) return false;
        mesh->width = Json_getFloat(map, "width", 32) * scale;
        mesh->height = Json_getFloat(map, "height", 32) * scale;
        return true;
    }

    // Fills the kind's fields; the attachment is added to the skin by the caller either way.
    bool readAttachmentFields(skAttachment* attachment, Json* map, const char* path) {
        float scale = self->scale;
        switch (attachment->type) {
        case SK_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            // Each attachment kind that has a path keeps its own copy of it.
            region->path = copyText(path);
            region->x = Json_getFloat(map, "x", 0) * scale;
            region->y = Json_getFloat(map, "y", 0) * scale;
            region->scaleX = Json_getFloat(map, "scaleX", 1);
            region->scaleY = Json_getFloat(map, "scaleY", 1);
            region->rotation = Json_getFloat(map, "rotation", 0);
            region->width = Json_getFloat(map, "width", 32) * scale;
            region->height = Json_getFloat(map, "height", 32) * scale;
            readColor(map, &region->r, &region->g, &region->b, &region->a);
            skRegionAttachment_updateOffset(region);
            return true;
        }
        case SK_ATTACHMENT_BOUNDING_BOX: {
            auto* box = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
            return readFloats(map, "vertices", scale, &box->vertices, &box->verticesCount);
        }
        case SK_ATTACHMENT_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            mesh->path = copyText(path);
            return readMesh(mesh, map);
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
            mesh->path = copyText(path);
            return readSkinnedMesh(mesh, map);
        }
        }
        // Other kinds need no fields.
        return true;
    }

    bool readSkins(Json* root) {
        Json* skins = Json_getItem(root, "skins");
        if (!skins) return true;
        data->skins = newArray<skSkin*>(childCount(skins));
        for (Json* skinMap = skins->child; skinMap; skinMap = skinMap->next) {
            // The skin's name is its JSON key, and the skin keyed "default" also becomes
            // data->defaultSkin.
            skSkin* skin = skSkin_create(skinMap->name);
            data->skins[data->skinsCount++] = skin;
            if (skinMap->name && std::strcmp(skinMap->name, "default") == 0) data->defaultSkin = skin;
            for (Json* slotEntry = skinMap->child; slotEntry; slotEntry = slotEntry->next) {
                int slotIndex = skSkeletonData_findSlotIndex(data, slotEntry->name);
                for (Json* map = slotEntry->child; map; map = map->next) {
                    if (!map->name) return missing("name");
                    // name defaults to the entry key and path defaults to name, so an entry keyed
                    // "head" with neither key loads region "head".
                    const char* name = stringOr(map, "name", map->name);
                    const char* path = stringOr(map, "path", name);
                    Json* typeItem = Json_getItem(map, "type");
                    // A missing type means region.
                    const char* typeName = typeItem ? typeItem->valueString : "region";
                    skAttachmentType type;
                    if (typeName && std::strcmp(typeName, "region") == 0) type = SK_ATTACHMENT_REGION;
                    else if (typeName && std::strcmp(typeName, "boundingbox") == 0) type = SK_ATTACHMENT_BOUNDING_BOX;
                    else if (typeName && std::strcmp(typeName, "mesh") == 0) type = SK_ATTACHMENT_MESH;
                    else if (typeName && std::strcmp(typeName, "skinnedmesh") == 0) type = SK_ATTACHMENT_SKINNED_MESH;
                    else return fail("Unknown attachment type: ", typeName);

                    skAttachmentLoader* loader = self->attachmentLoader;
                    // A null attachment aborts the read when loader->error1 is set; with no error,
                    // the entry is just skipped.
                    skAttachment* attachment = skAttachmentLoader_newAttachment(loader, skin, type, name, path);
                    if (!attachment) {
                        if (loader->error1) return fail(loader->error1, loader->error2);
                        continue;
                    }
                    bool filled = readAttachmentFields(attachment, map, path);
                    if (!filled) {
                        // An attachment that fails to fill is disposed here, because it is not in
                        // the skin yet.
                        skAttachment_dispose(attachment);
                        return false;
                    }
                    // Stored under the entry key map->name rather than name; FFD timelines later
                    // look attachments up by that key.
                    skSkin_addAttachment(skin, slotIndex, map->name, attachment);
                }
            }
        }
        return true;
    }

    // The section is optional and cannot fail; int and float default to 0.
    void readEvents(Json* root) {
        Json* events = Json_getItem(root, "events");
        if (!events) return;
        data->events = newArray<skEventData*>(childCount(events));
        for (Json* eventMap = events->child; eventMap; eventMap = eventMap->next) {
            skEventData* event = skEventData_create(eventMap->name);
            event->intValue = Json_getInt(eventMap, "int", 0);
            event->floatValue = Json_getFloat(eventMap, "float", 0);
            event->stringValue = copyText(stringOr(eventMap, "string", nullptr));
            data->events[data->eventsCount++] = event;
        }
    }

    // ---- animations: an error here drops the animation being read.

    bool readCurve(skCurveTimeline* timeline, int frameIndex, int keyCount, Json* frame) {
        // Keys are counted from 0, so with 3 keys only keys 0 and 1 read a curve.
        if (frameIndex >= keyCount - 1) return true; // the last key's curve shapes nothing
        Json* curve = Json_getItem(frame, "curve");
        if (!curve) return true;
        // A curve that is neither "stepped" nor an array leaves the key's curve as it was created.
        if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
            skCurveTimeline_setStepped(timeline, frameIndex);
        } else if (curve->type == Json_Array) {
            float c[4];
            Json* value = curve->child;
            for (int i = 0; i < 4; ++i) {
                if (!value || value->type != Json_Number) return missing("curve");
                c[i] = value->valueFloat;
                value = value->next;
            }
            skCurveTimeline_setCurve(timeline, frameIndex, c[0], c[1], c[2], c[3]);
        }
        return true;
    }

    // Takes ownership: the timeline is either stored or disposed. duration becomes the largest
    // last-key time among the added timelines.
    static void add(skAnimation* animation, int capacity, skTimeline* timeline, float lastTime) {
        if (!timeline) return;
        if (animation->timelinesCount >= capacity) { // cannot happen: capacity counts every section entry
            timeline->dispose(timeline);
            return;
        }
        animation->timelines[animation->timelinesCount++] = timeline;
        if (lastTime > animation->duration) animation->duration = lastTime;
    }

    bool readSlotTimelines(Json* slots, skAnimation* animation, int capacity) {
        for (Json* slotMap = slots ? slots->child : nullptr; slotMap; slotMap = slotMap->next) {
            int slotIndex = skSkeletonData_findSlotIndex(data, slotMap->name);
            if (slotIndex == -1) return fail("Slot not found: ", slotMap->name);
            for (Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
                int keys = childCount(timelineMap);
                // A timeline with no keys is skipped without error.
                if (keys == 0) continue;
                // A null name compares as empty and so fails as an invalid type.
                const char* kind = timelineMap->name ? timelineMap->name : "";
                if (std::strcmp(kind, "color") == 0) {
                    skColorTimeline* timeline = skColorTimeline_create(keys);
                    timeline->boneIndex = slotIndex;
                    int i = 0;
                    bool ok = true;
                    for (Json* frame = timelineMap->child; ok && frame; frame = frame->next, ++i) {
                        const char* color = requiredString(frame, "color");
                        if (!color) {
                            ok = missing("color");
                            break;
                        }
                        skColorTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), toColor(color, 0),
                                                 toColor(color, 1), toColor(color, 2), toColor(color, 3));
                        ok = readCurve(&timeline->super, i, keys, frame);
                    }
                    if (!ok) {
                        // The timeline is not in the animation yet, so it is disposed here.
                        timeline->super.super.dispose(&timeline->super.super);
                        return false;
                    }
                    // Colour keys take five floats, time and four channels, so (keys-1)*5 is the
                    // last key's time; with 3 keys that is index 10.
                    add(animation, capacity, &timeline->super.super, timeline->frames[(keys - 1) * 5]);
                } else if (std::strcmp(kind, "attachment") == 0) {
                    skAttachmentTimeline* timeline = skAttachmentTimeline_create(keys);
                    timeline->slotIndex = slotIndex;
                    int i = 0;
                    for (Json* frame = timelineMap->child; frame; frame = frame->next, ++i)
                        skAttachmentTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                      stringOr(frame, "name", nullptr));
                    // Attachment timelines keep one time per key in frames.
                    add(animation, capacity, &timeline->super, timeline->frames[keys - 1]);
                } else {
                    return fail("Invalid timeline type for a slot: ", kind);
                }
            }
        }
        return true;
    }

    bool readBoneTimelines(Json* bones, skAnimation* animation, int capacity) {
        for (Json* boneMap = bones ? bones->child : nullptr; boneMap; boneMap = boneMap->next) {
            int boneIndex = skSkeletonData_findBoneIndex(data, boneMap->name);
            if (boneIndex == -1) return fail("Bone not found: ", boneMap->name);
            for (Json* timelineMap = boneMap->child; timelineMap; timelineMap = timelineMap->next) {
                int keys = childCount(timelineMap);
                const char* kind = timelineMap->name ? timelineMap->name : "";
                bool rotate = std::strcmp(kind, "rotate") == 0;
                bool translate = std::strcmp(kind, "translate") == 0;
                bool scale = std::strcmp(kind, "scale") == 0;
                bool flipX = std::strcmp(kind, "flipX") == 0;
                bool flipY = std::strcmp(kind, "flipY") == 0;
                // Unlike slot timelines, an unknown type fails even when it has no keys, because
                // this check comes before the empty check.
                if (!rotate && !translate && !scale && !flipX && !flipY)
                    return fail("Invalid timeline type for a bone: ", kind);
                if (keys == 0) continue;
                if (flipX || flipY) {
                    skFlipTimeline* timeline = skFlipTimeline_create(keys, flipX);
                    timeline->boneIndex = boneIndex;
                    int i = 0;
                    for (Json* frame = timelineMap->child; frame; frame = frame->next, ++i)
                        skFlipTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                readBool(frame, flipX ? "x" : "y", false));
                    // Flip keys take two floats, time and flag, so framesCount-2 is the last key's
                    // time.
                    add(animation, capacity, &timeline->super, timeline->frames[timeline->framesCount - 2]);
                    continue;
                }
                // Scale timelines are filled through the translate setter below with unscaled x
                // and y.
                skBaseTimeline* timeline = rotate      ? skRotateTimeline_create(keys)
                                           : translate ? skTranslateTimeline_create(keys)
                                                       : skScaleTimeline_create(keys);
                timeline->boneIndex = boneIndex;
                // Only translation values are multiplied by the loader scale.
                float valueScale = translate ? self->scale : 1;
                int i = 0;
                bool ok = true;
                for (Json* frame = timelineMap->child; ok && frame; frame = frame->next, ++i) {
                    float time = Json_getFloat(frame, "time", 0);
                    if (rotate)
                        skRotateTimeline_setFrame(timeline, i, time, Json_getFloat(frame, "angle", 0));
                    else
                        skTranslateTimeline_setFrame(timeline, i, time, Json_getFloat(frame, "x", 0) * valueScale,
                                                     Json_getFloat(frame, "y", 0) * valueScale);
                    ok = readCurve(&timeline->super, i, keys, frame);
                }
                if (!ok) {
                    timeline->super.super.dispose(&timeline->super.super);
                    return false;
                }
                // Rotate keys hold time and angle; translate and scale keys hold time, x and y.
                int entries = rotate ? 2 : 3;
                add(animation, capacity, &timeline->super.super, timeline->frames[(keys - 1) * entries]);
            }
        }
        return true;
    }

    bool readIkTimelines(Json* ik, skAnimation* animation, int capacity) {
        for (Json* ikMap = ik ? ik->child : nullptr; ikMap; ikMap = ikMap->next) {
            skIkConstraintData* constraint = skSkeletonData_findIkConstraint(data, ikMap->name);
            if (!constraint) return fail("IK constraint not found: ", ikMap->name);
            int keys = childCount(ikMap);
            if (keys == 0) continue;
            skIkConstraintTimeline* timeline = skIkConstraintTimeline_create(keys);
            // boneIndex receives the constraint's position in data->ikConstraints, found by
            // comparing pointers.
            for (int k = 0; k < data->ikConstraintsCount; ++k)
                if (data->ikConstraints[k] == constraint) timeline->boneIndex = k;
            int i = 0;
            bool ok = true;
            for (Json* frame = ikMap->child; ok && frame; frame = frame->next, ++i) {
                // mix defaults to 1 and bendPositive to +1 for each key.
                skIkConstraintTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                Json_getFloat(frame, "mix", 1),
                                                readBool(frame, "bendPositive", true) ? 1 : -1);
                ok = readCurve(&timeline->super, i, keys, frame);
            }
            if (!ok) {
                timeline->super.super.dispose(&timeline->super.super);
                return false;
            }
            // Three floats per key: time, mix and bend direction.
            add(animation, capacity, &timeline->super.super, timeline->frames[(keys - 1) * 3]);
        }
        return true;
    }

    bool readFfdTimelines(Json* ffd, skAnimation* animation, int capacity) {
        // The path is skin, then slot, then attachment key, and the attachment must exist in that
        // skin and slot.
        for (Json* skinMap = ffd ? ffd->child : nullptr; skinMap; skinMap = skinMap->next) {
            skSkin* skin = skSkeletonData_findSkin(data, skinMap->name);
            for (Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
                int slotIndex = skSkeletonData_findSlotIndex(data, slotMap->name);
                for (Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
                    skAttachment* attachment =
                        skin && slotIndex != -1 ? skSkin_getAttachment(skin, slotIndex, timelineMap->name) : nullptr;
                    if (!attachment) return fail("Attachment not found: ", timelineMap->name);
                    if (!readFfdTimeline(timelineMap, attachment, slotIndex, animation, capacity)) return false;
                }
            }
        }
        return true;
    }

    bool readFfdTimeline(Json* timelineMap, skAttachment* attachment, int slotIndex, skAnimation* animation,
                         int capacity) {
        int keys = childCount(timelineMap);
        if (keys == 0) return true;
        const skMeshAttachment* mesh =
            attachment->type == SK_ATTACHMENT_MESH ? reinterpret_cast<const skMeshAttachment*>(attachment) : nullptr;
        int vertexCount = 0;
        // vertexCount is the float count of one key: the mesh's verticesCount, or two floats per
        // bone influence for a skinned mesh (weightsCount 9 gives 6). Any other kind gives 0.
        if (mesh) vertexCount = mesh->verticesCount;
        else if (attachment->type == SK_ATTACHMENT_SKINNED_MESH)
            vertexCount = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;
        skFFDTimeline* timeline = skFFDTimeline_create(keys, vertexCount);
        timeline->slotIndex = slotIndex;
        timeline->attachment = attachment;
        // Reused for every key and zeroed first, so floats outside offset plus the read values
        // stay 0.
        std::vector<float> scratch(static_cast<std::size_t>(vertexCount));
        int i = 0;
        for (Json* frame = timelineMap->child; frame; frame = frame->next, ++i) {
            std::fill(scratch.begin(), scratch.end(), 0.0f);
            Json* vertices = Json_getItem(frame, "vertices");
            if (vertices) {
                int offset = Json_getInt(frame, "offset", 0);
                int n = childCount(vertices);
                // offset and length must fit inside the key: with vertexCount 8 and offset 6, at
                // most 2 values are allowed.
                bool valid = vertices->type == Json_Array && offset >= 0 && offset <= vertexCount &&
                             n <= vertexCount - offset;
                int v = offset;
                for (Json* value = valid ? vertices->child : nullptr; value; value = value->next) {
                    if (value->type != Json_Number) valid = false;
                    else scratch[static_cast<std::size_t>(v++)] = value->valueFloat * self->scale;
                }
                if (!valid) {
                    timeline->super.super.dispose(&timeline->super.super);
                    return fail("Invalid deform key: ", timelineMap->name);
                }
            }
            if (mesh)
                for (int v = 0; v < vertexCount; ++v) scratch[static_cast<std::size_t>(v)] += mesh->vertices[v];
            skFFDTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), scratch.data());
            if (!readCurve(&timeline->super, i, keys, frame)) {
                timeline->super.super.dispose(&timeline->super.super);
                return false;
            }
        }
        // FFD frames hold one time per key.
        add(animation, capacity, &timeline->super.super, timeline->frames[keys - 1]);
        return true;
    }

    // One draw-order key: for each draw position, the setup index of the slot drawn there. Offsets must
    // name slots in setup order and move each to a free position inside the order.
    bool readDrawOrderKey(Json* offsets, std::vector<int>* order) {
        int slotCount = data->slotsCount;
        // -1 marks a draw position that is still free.
        order->assign(static_cast<std::size_t>(slotCount), -1);
        std::vector<int> unchanged;
        int originalIndex = 0;
        for (Json* offsetMap = offsets->child; offsetMap; offsetMap = offsetMap->next) {
            const char* slotName = stringOr(offsetMap, "slot", nullptr);
            int slotIndex = skSkeletonData_findSlotIndex(data, slotName);
            if (slotIndex == -1) return fail("Slot not found: ", slotName);
            // Offsets must come in increasing setup index; a slot at or before the last one
            // handled fails.
            if (slotIndex < originalIndex) return fail("Invalid draw order offset: ", slotName);
            while (originalIndex != slotIndex) unchanged.push_back(originalIndex++);
            // Summed in long long, so a huge offset cannot overflow before the range check.
            long long position = static_cast<long long>(originalIndex) + Json_getInt(offsetMap, "offset", 0);
            if (position < 0 || position >= slotCount || (*order)[static_cast<std::size_t>(position)] != -1)
                return fail("Invalid draw order offset: ", slotName);
            (*order)[static_cast<std::size_t>(position)] = originalIndex++;
        }
        while (originalIndex < slotCount) unchanged.push_back(originalIndex++);
        // Each offset fills one distinct position and every other slot goes to unchanged, so the
        // counts match. Trace with 4 slots and slot 1 offset 2: order[3]=1, unchanged is [0,2,3],
        // and filling from the back gives [0,2,3,1].
        for (int i = slotCount - 1; i >= 0; --i) {
            if ((*order)[static_cast<std::size_t>(i)] != -1) continue;
            (*order)[static_cast<std::size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
        return true;
    }

    bool readDrawOrderTimeline(Json* drawOrder, skAnimation* animation, int capacity) {
        int keys = childCount(drawOrder);
        if (keys == 0) return true;
        skDrawOrderTimeline* timeline = skDrawOrderTimeline_create(keys, data->slotsCount);
        std::vector<int> order;
        int i = 0;
        for (Json* frame = drawOrder->child; frame; frame = frame->next, ++i) {
            Json* offsets = Json_getItem(frame, "offsets");
            const int* keyOrder = nullptr;
            if (offsets) {
                if (!readDrawOrderKey(offsets, &order)) {
                    timeline->super.dispose(&timeline->super);
                    return false;
                }
                keyOrder = order.data();
            }
            skDrawOrderTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), keyOrder);
        }
        add(animation, capacity, &timeline->super, timeline->frames[keys - 1]);
        return true;
    }

    bool readEventTimeline(Json* events, skAnimation* animation, int capacity) {
        int keys = childCount(events);
        if (keys == 0) return true;
        skEventTimeline* timeline = skEventTimeline_create(keys);
        int i = 0;
        for (Json* frame = events->child; frame; frame = frame->next, ++i) {
            const char* name = stringOr(frame, "name", nullptr);
            skEventData* eventData = skSkeletonData_findEvent(data, name);
            if (!eventData) {
                timeline->super.dispose(&timeline->super);
                return fail("Event not found: ", name);
            }
            skEvent* event = skEvent_create(eventData);
            // The per-key int, float and string default to the event's setup values.
            event->intValue = Json_getInt(frame, "int", eventData->intValue);
            event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
            event->stringValue = copyText(stringOr(frame, "string", eventData->stringValue));
            skEventTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), event);
        }
        add(animation, capacity, &timeline->super, timeline->frames[keys - 1]);
        return true;
    }

    // Null (error set) when the animation has to be left out.
    skAnimation* readAnimation(Json* root) {
        Json* slots = Json_getItem(root, "slots");
        Json* bones = Json_getItem(root, "bones");
        Json* ik = Json_getItem(root, "ik");
        Json* ffd = Json_getItem(root, "ffd");
        Json* drawOrder = Json_getItem(root, "drawOrder");
        Json* events = Json_getItem(root, "events");
        // capacity bounds the timeline count: one per slot or bone timeline entry, one per IK
        // constraint, one per FFD attachment, plus one each for drawOrder and events. Empty
        // timelines are counted but skipped, so timelinesCount can end up lower.
        int capacity = 0;
        for (Json* c = slots ? slots->child : nullptr; c; c = c->next) capacity += childCount(c);
        for (Json* c = bones ? bones->child : nullptr; c; c = c->next) capacity += childCount(c);
        capacity += childCount(ik);
        for (Json* skin = ffd ? ffd->child : nullptr; skin; skin = skin->next)
            for (Json* slot = skin->child; slot; slot = slot->next) capacity += childCount(slot);
        if (drawOrder) ++capacity;
        if (events) ++capacity;

        skAnimation* animation = skAnimation_create(root->name, capacity);
        // Stops at the first failing section.
        bool ok = readSlotTimelines(slots, animation, capacity) && readBoneTimelines(bones, animation, capacity) &&
                  readIkTimelines(ik, animation, capacity) && readFfdTimelines(ffd, animation, capacity) &&
                  (!drawOrder || readDrawOrderTimeline(drawOrder, animation, capacity)) &&
                  (!events || readEventTimeline(events, animation, capacity));
        if (!ok) {
            skAnimation_dispose(animation);
            return nullptr;
        }
        return animation;
    }

    void readAnimations(Json* root) {
        Json* animations = Json_getItem(root, "animations");
        if (!animations) return;
        // Sized for every animation, but only the ones that load are counted, so animationsCount
        // can be smaller.
        data->animations = newArray<skAnimation*>(childCount(animations));
        for (Json* animationMap = animations->child; animationMap; animationMap = animationMap->next) {
            skAnimation* animation = readAnimation(animationMap);
            if (animation) data->animations[data->animationsCount++] = animation;
        }
    }
};

} // namespace

skSkeletonJson* skSkeletonJson_create(skAtlas* atlas) {
    skSkeletonJson* self = detail::newZeroed<skSkeletonJson>();
    // Scale starts at 1, and the loader built over the atlas is marked as owned, so
    // skSkeletonJson_dispose frees it.
    self->scale = 1;
    self->attachmentLoader = &skAtlasAttachmentLoader_create(atlas)->super;
    self->ownsLoader = 1;
    return self;
}

void skSkeletonJson_dispose(skSkeletonJson* self) {
    if (!self) return;
    if (self->ownsLoader) skAttachmentLoader_dispose(self->attachmentLoader);
    skFree(self->error);
    skFree(self);
}

skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path) {
    int length = 0;
    // On a read failure the error names the path; otherwise the file text is freed once it has
    // been parsed.
    char* json = skUtil_readFile(path, &length);
    if (!json) {
        setError(self, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    skSkeletonData* data = skSkeletonJson_readSkeletonData(self, json);
    skFree(json);
    return data;
}

skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json) {
    // Clears the previous error, so self->error reflects only this read.
    skFree(self->error);
    self->error = nullptr;
    Json* root = Json_create(json);
    if (!root) {
        setError(self, "Invalid skeleton JSON: ", Json_getError());
        return nullptr;
    }
    Reader reader{self, skSkeletonData_create()};
    skSkeletonData* data = reader.data;

    Json* skeleton = Json_getItem(root, "skeleton");
    // The skeleton header is optional; absent keys leave the zeroed fields.
    if (skeleton) {
        data->hash = copyText(stringOr(skeleton, "hash", nullptr));
        data->version = copyText(stringOr(skeleton, "version", nullptr));
        data->width = Json_getFloat(skeleton, "width", 0);
        data->height = Json_getFloat(skeleton, "height", 0);
    }
    // The order matters: IK, slots and skins resolve bones, and skins resolve slots.
    bool ok = reader.readBones(root) && reader.readIk(root) && reader.readSlots(root) && reader.readSkins(root);
    if (!ok) {
        skSkeletonData_dispose(data);
        Json_dispose(root);
        return nullptr;
    }
    // These sections cannot fail the whole read.
    reader.readEvents(root);
    reader.readAnimations(root);
    Json_dispose(root);
    return data;
}

} // namespace skel
