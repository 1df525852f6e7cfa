// Animation - a named set of timelines, each changing one property of a skeleton instance over time,
// and the curves between keys (linear, stepped, or a Bezier sampled into nine points at load). Applying
// poses the skeleton at a time; mixing blends towards that pose with a weight. Every timeline checks its
// indexes against the skeleton it poses, so a timeline never reaches outside it.
#pragma once

namespace skel {

struct skAttachment;
struct skEvent;
struct skSkeleton;

/// Where a timeline puts the events it fires: at most capacity; an event past that is dropped.
struct skEventQueue {
    skEvent** events;
    int count;
    int capacity;
};

enum skTimelineType { SK_TIMELINE_SCALE = 0, SK_TIMELINE_ROTATE = 1, SK_TIMELINE_TRANSLATE = 2,
                      SK_TIMELINE_COLOR = 3, SK_TIMELINE_ATTACHMENT = 4, SK_TIMELINE_EVENT = 5,
                      SK_TIMELINE_DRAWORDER = 6, SK_TIMELINE_FFD = 7, SK_TIMELINE_IKCONSTRAINT = 8,
                      SK_TIMELINE_FLIPX = 9, SK_TIMELINE_FLIPY = 10 };

struct skTimeline {
    skTimelineType type;
    /// events may be null: then nothing is collected.
    void (*apply)(const skTimeline* self, skSkeleton* skeleton, float lastTime, float time, skEventQueue* events,
                  float alpha);
    void (*dispose)(skTimeline* self);
};

struct skAnimation {
    char* name;
    float duration; // seconds: the latest last-key time of its timelines
    int timelinesCount;
    skTimeline** timelines;
};

/// Room for capacity timelines; timelinesCount starts at 0.
skAnimation* skAnimation_create(const char* name, int timelinesCount);
void skAnimation_dispose(skAnimation* self);
/// Poses skeleton at time with full weight; events passed since lastTime go to events (may be null).
void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEventQueue* events);
/// As apply, blending towards the pose by alpha (0 to 1).
void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEventQueue* events, float alpha);
/// The most events one apply of this animation can fire (the keys of its event timelines).
int skAnimation_getEventKeyCount(const skAnimation* self);

constexpr int SK_CURVE_LINEAR = 0, SK_CURVE_STEPPED = 1, SK_CURVE_BEZIER = 2;
/// Floats per key in a curve table: the type, then nine (x, y) sample points.
constexpr int kCurveSize = 19;

struct skCurveTimeline {
    skTimeline super;
    float* curves; // kCurveSize floats for every key but the last
};

void skCurveTimeline_setStepped(skCurveTimeline* self, int keyIndex);
/// The Bezier from (0,0) through (cx1,cy1), (cx2,cy2) to (1,1), sampled into nine points.
void skCurveTimeline_setCurve(skCurveTimeline* self, int keyIndex, float cx1, float cy1, float cx2, float cy2);
float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int keyIndex, float percent);

/// Rotate (time, angle), translate and scale (time, x, y), colour (time, r, g, b, a) and IK (time, mix,
/// bend) share this layout: framesCount floats in frames, and the index of what they drive.
struct skBaseTimeline {
    skCurveTimeline super;
    int framesCount; // floats
    float* frames;
    int boneIndex; // slot index for colour, constraint index for IK
};
using skRotateTimeline = skBaseTimeline;
using skTranslateTimeline = skBaseTimeline;
using skScaleTimeline = skBaseTimeline;
using skColorTimeline = skBaseTimeline;
using skIkConstraintTimeline = skBaseTimeline;

skRotateTimeline* skRotateTimeline_create(int keyCount);
void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle);
skTranslateTimeline* skTranslateTimeline_create(int keyCount);
/// Also the setter of scale timelines.
void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y);
skScaleTimeline* skScaleTimeline_create(int keyCount);
skColorTimeline* skColorTimeline_create(int keyCount);
void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a);
skIkConstraintTimeline* skIkConstraintTimeline_create(int keyCount);
void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct skAttachmentTimeline {
    skTimeline super;
    int framesCount; // keys
    float* frames;
    int slotIndex;
    char** attachmentNames; // one owned text, or null, per key
};
skAttachmentTimeline* skAttachmentTimeline_create(int keyCount);
/// Stores a copy of attachmentName (null: the key hides the attachment).
void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

struct skEventTimeline {
    skTimeline super;
    int framesCount;
    float* frames;
    skEvent** events; // owned, one per key
};
skEventTimeline* skEventTimeline_create(int keyCount);
/// Takes ownership of event.
void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event);

struct skDrawOrderTimeline {
    skTimeline super;
    int framesCount;
    float* frames;
    int** drawOrders; // owned, slotsCount ints or null (setup order) per key
    int slotsCount;
};
skDrawOrderTimeline* skDrawOrderTimeline_create(int keyCount, int slotsCount);
/// Copies drawOrder (slotsCount setup indexes, each in 0..slotsCount-1); null means setup order.
void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);

struct skFFDTimeline {
    skCurveTimeline super;
    int framesCount;
    float* frames;
    int frameVerticesCount;
    float** frameVertices; // owned, frameVerticesCount floats per key
    int slotIndex;
    skAttachment* attachment; // not owned
};
skFFDTimeline* skFFDTimeline_create(int keyCount, int frameVerticesCount);
/// Copies frameVerticesCount floats of vertices.
void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices);

struct skFlipTimeline {
    skTimeline super;
    int x; // 1 flips x, 0 flips y
    int framesCount; // floats
    float* frames;
    int boneIndex;
};
skFlipTimeline* skFlipTimeline_create(int keyCount, int x);
void skFlipTimeline_setFrame(skFlipTimeline* self, int frameIndex, float time, int flip);

/// An angle in -180..180 by whole turns; bounded for any input (not-finite angles give 0).
float skWrapAngle(float degrees);

} // namespace skel
