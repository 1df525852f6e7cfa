// SkeletonRenderer - the scene node that owns one skeleton (with the atlas and setup data it loaded)
// and draws it: every frame on stage it advances the skeleton's clock, and each visit queues one
// custom command whose callback turns the visible attachments, in draw order, into textured triangles
// batched per texture and blend mode. Page textures come through the director's texture cache. The
// animated subclass (SkeletonAnimation) is what games create.
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"
#include "skeleton/PolygonBatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gale {
class Renderer;
class Texture2D;
} // namespace gale

namespace skel {

struct skAtlas;
struct skAttachment;
struct skMeshAttachment;
struct skRegionAttachment;
struct skSkeleton;
struct skSkeletonData;
struct skSkinnedMeshAttachment;

/// Installs the node layer's page-texture hooks (textures through the director's texture cache).
void installTextureHooks();

class SkeletonRenderer : public gale::Node, public gale::BlendProtocol {
public:
    /// Room the batch and the world-vertex buffer have at least; a skeleton with a larger attachment
    /// gets larger ones when it loads.
    static constexpr int kBatchCapacity = 2000;         // vertices
    static constexpr int kWorldVerticesCapacity = 1000; // floats

    /// Loads the atlas, then the skeleton file read over it with `scale`, and makes the skeleton.
    /// False, with one log line naming the file, when either cannot be read, is malformed, or has an
    /// attachment of more than 65,536 vertices; the node then holds no skeleton and draws nothing.
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);
    /// The defaults: no debug drawing, time scale 1, premultiplied alpha, blend (ONE,
    /// ONE_MINUS_SRC_ALPHA), the position-texture-colour program.
    void initialize();

    /// Advances the skeleton's clock by delta x time scale.
    void update(float delta) override;
    void onEnter() override;
    void onExit() override;
    void draw(gale::Renderer* renderer, const gale::Mat4& transform, std::uint32_t flags) override;
    /// Run by the renderer when it reaches the node's command: the attachments in node space under
    /// `transform`, then the debug outlines when asked for.
    virtual void drawSkeleton(const gale::Mat4& transform, std::uint32_t transformFlags);
    /// The box around every drawable attachment (setup order), scaled by the node's scale and moved
    /// by its position; rotation, anchor and parents play no part. Without any: an empty box at the
    /// node's position.
    gale::Rect getBoundingBox() const override;

    void setBlendFunc(const gale::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const gale::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    /// Whether colours are premultiplied by their alpha when drawn.
    void setOpacityModifyRGB(bool value) override { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const override { return _premultipliedAlpha; }

    /// The texture of the page the attachment's region lies on; borrowed, null when it has none.
    virtual gale::Texture2D* getTexture(const skRegionAttachment* attachment) const;
    virtual gale::Texture2D* getTexture(const skMeshAttachment* attachment) const;
    virtual gale::Texture2D* getTexture(const skSkinnedMeshAttachment* attachment) const;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }
    /// Outlines of region attachments (blue) and bones (red lines, root point blue, others green).
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    /// The skeleton instance (owned by the node); null when the files did not load.
    skSkeleton* getSkeleton() const { return _skeleton; }
    /// The batch the node draws through (owned by the node).
    PolygonBatch* getBatch() const { return _batch.get(); }

protected:
    SkeletonRenderer();
    ~SkeletonRenderer() override;

    bool _ownsSkeletonData = false;
    skAtlas* _atlas = nullptr; // owned
    gale::CustomCommand _drawCommand;
    gale::BlendFunc _blendFunc = gale::BlendFunc::ALPHA_PREMULTIPLIED;
    gale::RefPtr<PolygonBatch> _batch;
    std::vector<float> _worldVertices; // scratch for one attachment; sized at load, never per frame
    bool _premultipliedAlpha = true;
    skSkeleton* _skeleton = nullptr; // owned; its data is owned too when _ownsSkeletonData
    float _timeScale = 1.0f;
    bool _debugSlots = false;
    bool _debugBones = false;

private:
    /// getTexture for the attachment's kind; null for kinds that are not drawn.
    gale::Texture2D* textureOf(const skAttachment* attachment) const;
    void drawDebug(const gale::Mat4& transform);

    // What the last draw handed over, for the command's callback (a copy: the callback runs later).
    gale::Renderer* _drawRenderer = nullptr; // not retained; the director's
    gale::Mat4 _drawTransform;
    std::uint32_t _drawFlags = 0;
};

} // namespace skel
