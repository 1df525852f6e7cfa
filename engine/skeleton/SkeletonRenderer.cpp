/*
 * Draws a skeleton, loaded from a JSON skeleton file and an atlas, as a scene node. initWithFile
 * builds the atlas, skeleton data, skeleton and polygon batch in locals and keeps them only when
 * all succeed, sizing one world-vertex scratch buffer from the largest attachment. update advances
 * the skeleton while the node is in a tree. draw only records the transform and flags and queues a
 * command whose callback runs drawSkeleton, which computes each slot's world geometry in draw
 * order into the scratch buffer and adds it to the batch, switching blend state as slots change
 * between normal and additive. Texture hooks tie atlas pages to cached textures and are installed
 * before each atlas is created or disposed.
 */
#include "skeleton/SkeletonRenderer.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GLDraw.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"
#include "scene/draw/DrawPrimitives.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachment.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "skeleton/Skin.h"
#include "skeleton/Slot.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <algorithm>
#include <limits>

namespace skel {

namespace {

// initWithFile refuses a skeleton needing more vertices than this; for example, a mesh of 140000
// floats is 70000 vertices and fails the load.
constexpr int kMaxAttachmentVertices = 65536; // 16-bit indices
// Two triangles over a region's four corners, 0-1-2 and 2-3-0, index the 8 world floats as 4
// vertices.
constexpr int kQuadTriangles[] = {0, 1, 2, 2, 3, 0};

// Page textures come from the construction context's texture cache (atlases are read when a node is
// made, before it is in any tree); the page keeps a reference.
void createPageTexture(skAtlasPage* page, const char* path) {
    gale::TextureCache* cache = gale::SceneContext::textures(nullptr);
    gale::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    // With no cache or no image, the page is left untouched and nothing is logged here.
    if (!texture) {
        return;
    }
    // This retain is balanced by the release in disposePageTexture; the page size is taken from
    // the texture's pixel size.
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void disposePageTexture(skAtlasPage* page) {
    if (auto* texture = static_cast<gale::Texture2D*>(page->rendererObject)) {
        texture->release();
    }
    // Cleared so that a repeated dispose of the same page finds null and releases nothing.
    page->rendererObject = nullptr;
}


gale::Texture2D* pageTexture(const skAtlasRegion* region) {
    // A null region or a region without a page gives null, which makes drawSkeleton skip the slot.
    return region && region->page ? static_cast<gale::Texture2D*>(region->page->rendererObject) : nullptr;
}

// Float counts of the largest attachment's vertices and index count of the largest triangle list in
// every skin, so the scratch buffer and the batch are sized once.
void measureAttachments(const skSkeletonData* data, int* maxFloats, int* maxIndices) {
    // Both outputs are in-out: the caller's starting values stay unless an attachment exceeds
    // them. Skinned meshes are measured by uvsCount, the same count computeGeometry uses as their
    // float count; region attachments are not measured here.
    for (int i = 0; i < data->skinsCount; ++i) {
        for (const skSkinEntry* entry = data->skins[i]->entries; entry; entry = entry->next) {
            const skAttachment* attachment = entry->attachment;
            if (!attachment) {
                continue;
            }
            switch (attachment->type) {
            case SK_ATTACHMENT_MESH: {
                auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
                *maxFloats = std::max(*maxFloats, mesh->verticesCount);
                *maxIndices = std::max(*maxIndices, mesh->trianglesCount);
                break;
            }
            case SK_ATTACHMENT_SKINNED_MESH: {
                auto* mesh = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment);
                *maxFloats = std::max(*maxFloats, mesh->uvsCount);
                *maxIndices = std::max(*maxIndices, mesh->trianglesCount);
                break;
            }
            default:
                break;
            }
        }
    }
}

// A colour channel as a byte: out-of-range products (colour keys past 0..1) are clamped.
std::uint8_t toByte(float value) {
    // Truncates after clamping: 300 becomes 255, -4 becomes 0 and 127.9 becomes 127.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// One drawable attachment's world vertices, texture coordinates, triangles and colour; false for a
// kind that is not drawn (bounding boxes).
struct Geometry {
    // Points into the attachment; the Geometry owns nothing.
    const float* uvs = nullptr;
    // Two floats per vertex, so a region quad is 8.
    int verticesCount = 0; // floats
    const int* triangles = nullptr;
    int trianglesCount = 0;
    // Opaque white until an attachment fills it in.
    float r = 1, g = 1, b = 1, a = 1;
};

// slot->attachment must be non-null, and worldVertices must hold the attachment's float count,
// which initWithFile guarantees through measureAttachments. On false, out is left unchanged.
bool computeGeometry(const skSlot* slot, float* worldVertices, Geometry* out) {
    const skAttachment* attachment = slot->attachment;
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION: {
        auto* region = reinterpret_cast<const skRegionAttachment*>(attachment);
        skRegionAttachment_computeWorldVertices(region, slot->bone, worldVertices);
        *out = {region->uvs, 8, kQuadTriangles, 6, region->r, region->g, region->b, region->a};
        return true;
    }
    case SK_ATTACHMENT_MESH: {
        auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
        skMeshAttachment_computeWorldVertices(mesh, slot, worldVertices);
        *out = {mesh->uvs, mesh->verticesCount, mesh->triangles, mesh->trianglesCount, mesh->r, mesh->g, mesh->b,
                mesh->a};
        return true;
    }
    case SK_ATTACHMENT_SKINNED_MESH: {
        auto* mesh = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment);
        skSkinnedMeshAttachment_computeWorldVertices(mesh, slot, worldVertices);
        *out = {mesh->uvs, mesh->uvsCount, mesh->triangles, mesh->trianglesCount, mesh->r, mesh->g, mesh->b, mesh->a};
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Installed at the launch and again before every atlas the node layer makes or disposes: the hooks
// are one service, and the runtime's own tests install stand-ins of theirs.
void installTextureHooks() {
    // Pairs the page creation and disposal functions above as the atlas runtime's texture service.
    const skTextureHooks hooks{createPageTexture, disposePageTexture};
    skAtlas_setTextureHooks(&hooks);
}

SkeletonRenderer::SkeletonRenderer() {
    // The callback is set once; each draw only refreshes what it reads.
    _drawCommand.func = [this] { drawSkeleton(_drawTransform, _drawFlags); };
}

SkeletonRenderer::~SkeletonRenderer() {
    // The skeleton points into the data, and the data's attachments into the atlas: free in that order.
    skSkeletonData* data = _skeleton && _ownsSkeletonData ? _skeleton->data : nullptr;
    skSkeleton_dispose(_skeleton);
    skSkeletonData_dispose(data);
    if (_atlas) {
        // Installed again so that disposing the atlas releases page textures through
        // disposePageTexture.
        installTextureHooks();
        skAtlas_dispose(_atlas);
    }
}

void SkeletonRenderer::initialize() {
    // Defaults: no debug drawing, normal speed, premultiplied-alpha blending with opacity applied
    // to RGB.
    _debugSlots = _debugBones = false;
    _timeScale = 1.0f;
    _blendFunc = gale::BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    setGLProgram(gale::GLProgramCache::getInstance()->getGLProgram(gale::kShaderPositionTextureColor));
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    // A node that already has a skeleton refuses a second load, so an existing skeleton is never
    // replaced.
    if (_skeleton || !Node::init()) {
        return false;
    }
    initialize();

    // Built in locals and kept only when everything loaded.
    installTextureHooks();
    skAtlas* atlas = skAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas) {
        return false; // the reader has logged it
    }
    skSkeletonJson* json = skSkeletonJson_create(atlas);
    // Set before the read, because the reader multiplies lengths and positions by it as it goes.
    json->scale = scale;
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (!data) {
        gale::log("Skeleton: Failed to load %s: %s", skeletonDataFile.c_str(),
                  json->error ? json->error : "unknown error");
    }
    // The reader is disposed on both paths; its error text has been logged by then.
    skSkeletonJson_dispose(json);

    // These starting values are floors, so the scratch buffer and batch are never smaller than
    // these constants, even for small skeletons.
    int maxFloats = kWorldVerticesCapacity;
    int maxIndices = kBatchCapacity * 3;
    if (data) {
        measureAttachments(data, &maxFloats, &maxIndices);
    }
    // Floats become vertices at two per vertex; for example, 2000 floats give 1000 vertices,
    // raised to kBatchCapacity if that is larger.
    const int maxVertices = std::max(kBatchCapacity, maxFloats / 2);
    skSkeleton* skeleton = nullptr;
    PolygonBatch* batch = nullptr;
    // When the limit is exceeded the skeleton stays null, so the cleanup below runs and the load
    // fails.
    if (data && maxVertices > kMaxAttachmentVertices) {
        gale::log("Skeleton: Attachment of more than %d vertices in %s", kMaxAttachmentVertices,
                  skeletonDataFile.c_str());
    } else if (data) {
        skeleton = skSkeleton_create(data);
        // Index capacity is at least three per vertex, or the largest triangle list if that is
        // bigger.
        batch = PolygonBatch::createWithCapacity(maxVertices, std::max(maxVertices * 3, maxIndices));
        if (!skeleton || !batch) {
            gale::log("Skeleton: Unable to create the skeleton of %s", skeletonDataFile.c_str());
        }
    }
    // Also reached when the data failed to read; each step frees what was built, in reverse order
    // of dependence.
    if (!skeleton || !batch) {
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(data);
        skAtlas_dispose(atlas);
        return false;
    }

    // The setup pose is placed at once, so a node drawn before its first update shows it.
    skSkeleton_updateWorldTransform(skeleton);
    // Sized to the largest attachment's float count, so computeGeometry never writes past it.
    _worldVertices.assign(static_cast<std::size_t>(maxFloats), 0.0f);
    _batch = gale::RefPtr<PolygonBatch>(batch);
    _atlas = atlas;
    _skeleton = skeleton;
    // Makes the destructor dispose the data along with the skeleton.
    _ownsSkeletonData = true;
    return true;
}

void SkeletonRenderer::update(float delta) {
    if (_skeleton) {
        // The time scale stretches each step: delta 0.016 with a time scale of 0.5 advances the
        // skeleton by 0.008, and 0 freezes it.
        skSkeleton_update(_skeleton, delta * _timeScale);
    }
}

void SkeletonRenderer::onEnter() {
    Node::onEnter();
    // Updates run only while the node is in a tree; onExit unschedules them.
    scheduleUpdate();
}

void SkeletonRenderer::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

void SkeletonRenderer::draw(gale::Renderer* renderer, const gale::Mat4& transform, std::uint32_t flags) {
    // Without a skeleton nothing is queued.
    if (!renderer || !_skeleton) {
        return;
    }
    _drawCommand.init(_globalZOrder);
    // The callback reads these later, when the renderer executes the command, so they must be
    // stored before addCommand.
    _drawRenderer = renderer;
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_drawCommand);
}

void SkeletonRenderer::drawSkeleton(const gale::Mat4& transform, std::uint32_t /*transformFlags*/) {
    gale::GLProgramState* state = getGLProgramState();
    if (!_skeleton || !state) {
        return;
    }
    // With no renderer recorded yet, the state is applied without a render pass.
    if (_drawRenderer) {
        state->apply(transform, _drawRenderer->getRenderPass());
    } else {
        state->apply(transform);
    }

    const gale::Color3B& color = getColor();
    // The node's 0..255 colour and displayed opacity become 0..1 factors.
    const float skeletonR = color.r / 255.0f, skeletonG = color.g / 255.0f, skeletonB = color.b / 255.0f;
    const float skeletonA = getDisplayedOpacity() / 255.0f;

    PolygonBatch* batch = _batch.get();
    batch->setRenderer(_drawRenderer);
    float* worldVertices = _worldVertices.data();
    int additive = -1; // neither yet, so the first attachment drawn sets the blend state
    // drawOrder rather than slots, so later entries paint over earlier ones.
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const skSlot* slot = _skeleton->drawOrder[i];
        if (!slot->attachment) {
            continue;
        }
        Geometry geometry;
        // The scratch buffer is overwritten for every slot, so each slot's vertices go into the
        // batch before the next slot computes its own.
        if (!computeGeometry(slot, worldVertices, &geometry)) {
            continue;
        }
        gale::Texture2D* texture = textureOf(slot->attachment);
        // Attachments whose atlas page has no texture are skipped silently.
        if (!texture) {
            continue;
        }

        const int slotAdditive = slot->data->additiveBlending ? 1 : 0;
        if (slotAdditive != additive) {
            // Queued triangles must be drawn under the old blend function before it changes;
            // additive slots keep the source factor and use ONE as destination.
            batch->flush();
            gale::GL::blendFunc(_blendFunc.src, slotAdditive ? GL_ONE : _blendFunc.dst);
            additive = slotAdditive;
        }

        // Alpha multiplies every factor: attachment alpha 1, node opacity 0.5 and slot alpha 1
        // give 127.5, stored as 127.
        const std::uint8_t alpha = toByte(geometry.a * skeletonA * slot->a * 255.0f);
        // With premultiplied alpha, RGB is scaled by the alpha byte, so white at alpha 127 becomes
        // 127,127,127; otherwise it is scaled by 255.
        const float multiplier = _premultipliedAlpha ? alpha : 255.0f;
        const gale::Color4B vertexColor(toByte(multiplier * geometry.r * skeletonR * slot->r),
                                        toByte(multiplier * geometry.g * skeletonG * slot->g),
                                        toByte(multiplier * geometry.b * skeletonB * slot->b), alpha);
        batch->add(texture, worldVertices, geometry.uvs, geometry.verticesCount, geometry.triangles,
                   geometry.trianglesCount, vertexColor);
    }
    // Draws whatever is left after the last slot.
    batch->flush();

    if (_debugSlots || _debugBones) {
        // Drawn after the skeleton, so the lines lie on top of it.
        drawDebug(transform);
    }
}

void SkeletonRenderer::drawDebug(const gale::Mat4& transform) {
    // The debug lines are drawn in the renderer's pass with this node's transform as the model-view.
    gale::Renderer* renderer = _sceneContext ? _sceneContext->renderer : nullptr;
    gale::DrawPrimitives::setRenderer(renderer, gale::SceneContext::contentScale(_sceneContext));
    gale::VisitState* state = renderer ? &renderer->getVisitState() : nullptr;
    // The model-view is pushed only when there is a renderer, and popped at the end under the same
    // test.
    if (state) {
        state->pushMatrix(gale::MatrixStackType::MATRIX_STACK_MODELVIEW);
        state->loadMatrix(gale::MatrixStackType::MATRIX_STACK_MODELVIEW, transform);
    }
    if (_debugSlots) {
        gale::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        gale::GL::lineWidth(1);
        float corners[8];
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            const skSlot* slot = _skeleton->drawOrder[i];
            // Only region attachments are outlined; meshes get no debug outline.
            if (!slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) {
                continue;
            }
            skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(slot->attachment),
                                                    slot->bone, corners);
            const gale::Vec2 points[4] = {
                {corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]}, {corners[6], corners[7]}};
            gale::DrawPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBones) {
        gale::GL::lineWidth(2);
        gale::DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            // The tip lies the bone's length along its world x axis: length 10 with m00 1 and m10
            // 0 puts it 10 units right of the origin.
            const float x = bone->data->length * bone->m00 + bone->worldX;
            const float y = bone->data->length * bone->m10 + bone->worldY;
            gale::DrawPrimitives::drawLine(gale::Vec2(bone->worldX, bone->worldY), gale::Vec2(x, y));
        }
        gale::DrawPrimitives::setPointSize(4);
        gale::DrawPrimitives::setDrawColor4B(0, 0, 255, 255); // the root is blue, the others green
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            gale::DrawPrimitives::drawPoint(gale::Vec2(bone->worldX, bone->worldY));
            if (i == 0) {
                gale::DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
            }
        }
    }
    if (state) {
        state->popMatrix(gale::MatrixStackType::MATRIX_STACK_MODELVIEW);
    }
}

gale::Rect SkeletonRenderer::getBoundingBox() const {
    const gale::Vec2& position = getPosition();
    if (!_skeleton) {
        return gale::Rect(position.x, position.y, 0, 0);
    }
    const float scaleX = getScaleX(), scaleY = getScaleY();
    // Extremes start inverted, so the first vertex sets both min and max.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool any = false;
    // The scratch buffer is the node's; measuring does not change what the node draws.
    float* worldVertices = const_cast<float*>(_worldVertices.data());
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        // Order does not matter for extremes, so slots are read in setup order.
        const skSlot* slot = _skeleton->slots[i];
        if (!slot->attachment) {
            continue;
        }
        Geometry geometry;
        if (!computeGeometry(slot, worldVertices, &geometry)) {
            continue;
        }
        // The v + 1 test keeps an odd float count from reading one past the last pair.
        for (int v = 0; v + 1 < geometry.verticesCount; v += 2) {
            // Only the node's scale is applied, not its rotation or its parent's transform.
            const float x = worldVertices[v] * scaleX, y = worldVertices[v + 1] * scaleY;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            any = true;
        }
    }
    if (!any) {
        return gale::Rect(position.x, position.y, 0, 0);
    }
    // Offset by the node's position; for example, x from -10 to 30 at scaleX 2 gives a left edge
    // of position.x - 20 and a width of 80.
    return gale::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

gale::Texture2D* SkeletonRenderer::textureOf(const skAttachment* attachment) const {
    // Bounding boxes and other kinds have no texture and return null.
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION:
        return getTexture(reinterpret_cast<const skRegionAttachment*>(attachment));
    case SK_ATTACHMENT_MESH:
        return getTexture(reinterpret_cast<const skMeshAttachment*>(attachment));
    case SK_ATTACHMENT_SKINNED_MESH:
        return getTexture(reinterpret_cast<const skSkinnedMeshAttachment*>(attachment));
    default:
        return nullptr;
    }
}

gale::Texture2D* SkeletonRenderer::getTexture(const skRegionAttachment* attachment) const {
    // The attachment's rendererObject is taken as its atlas region, whose page holds the texture.
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

gale::Texture2D* SkeletonRenderer::getTexture(const skMeshAttachment* attachment) const {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

gale::Texture2D* SkeletonRenderer::getTexture(const skSkinnedMeshAttachment* attachment) const {
    return attachment ? pageTexture(attachment->rendererObject) : nullptr;
}

} // namespace skel
