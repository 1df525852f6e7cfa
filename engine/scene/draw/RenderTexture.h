// RenderTexture - a node that owns an off-screen frame buffer whose colour attachment is a texture.
// Between `begin` and `end` whatever is visited is drawn into that texture; the node shows it through
// a sprite child, and its pixels can be read back into an Image and saved as PNG or JPEG. All GL work
// of begin, clear, end and save is queued on the renderer as custom commands inside a group of its
// own, so it runs in order with the rest of the frame. Uses the renderer's public command API only.
// Ownership: the sprite (retained) keeps the texture alive; queuing a step keeps the render texture
// alive until the frame's autorelease pool drains, after the renderer has run it, so releasing it right
// after `end` or `saveToFile` is safe.
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLHandle.h"
#include "renderer/GLOffscreen.h"
#include "renderer/GroupCommand.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"
#include "renderer/RenderPass.h"
#include "scene/Node.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale {

class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    /// Called when a queued save has run: with the full path written, or with "" when nothing could
    /// be written (no pixels, a missing folder, a full disk).
    using SaveFileCallback = std::function<void(RenderTexture*, const std::string&)>;

    /// An RGBA8888 target of width x height points without a depth buffer. Null when the size is not
    /// positive or the frame buffer cannot be made complete.
    static RenderTexture* create(int width, int height);

    /// Makes the texture (points x the content scale factor, in pixels), the frame buffer and, for a
    /// non-zero GL `depthStencilFormat`, a depth buffer (also the stencil buffer for
    /// GL_DEPTH24_STENCIL8_OES). False, with nothing kept, for a size that is not positive or above
    /// the GL maximum, a failed allocation, or a frame buffer GL does not report complete. The GL
    /// bindings in effect before the call are restored either way.
    bool initWithWidthAndHeight(int width, int height, PixelFormat format, std::uint32_t depthStencilFormat);

    /// Redirects what is drawn from now until `end` into the texture (queued; the director's
    /// projection and model-view are pushed now and popped by `end`).
    virtual void begin();
    /// begin, then a queued clear of the colour buffer.
    virtual void beginWithClear(float r, float g, float b, float a);
    /// The same, clearing the depth buffer too.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    /// The same, clearing the stencil buffer too.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    /// A begin ... end bracket that only clears the depth buffer with the value.
    virtual void clearDepth(float depthValue);
    /// Clears the texture's stencil buffer at once (not queued); GL's stencil clear value is kept.
    virtual void clearStencil(int stencilValue);
    /// Stores the values and the GL clear mask `flags`, calls begin and queues the clear.
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                std::uint32_t flags);

    using Node::draw;
    using Node::visit;
    /// Draws the sprite showing the texture; the other children are drawn only into the texture, by
    /// `draw` with auto-draw on.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    /// With auto-draw on: a bracket that clears with the stored values and draws the children other
    /// than the sprite into the texture. Nothing otherwise (the default).
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    /// Queues a save of the texture under the writable folder: PNG when the lower-cased name contains
    /// ".png" (with alpha when `isRGBA`), JPEG (no alpha) when it contains ".jpg". Another name is
    /// refused: false, logged, nothing queued. The callback is called when the save has run.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveFileCallback callback = nullptr);
    /// The same; the file type still follows the name, not `format`.
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveFileCallback callback = nullptr);

    /// Reads the texture back now into a new image (owned by the caller, refcount 1): the top row first
    /// when `flipImage`, GL's bottom row first otherwise. Null without a texture; an image without pixels
    /// when the read-back buffers cannot be had.
    Image* newImage(bool flipImage = true);

    /// The texture drawn into (owned by the sprite).
    Texture2D* getTexture() const { return _texture; }

protected:
    RenderTexture();
    ~RenderTexture() override;

    // The queued steps, run by the renderer in frame order.
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(const std::string& fullPath, bool isRGBA);

    /// Holds one more reference until the current autorelease pool drains (after the frame is drawn).
    void keepAliveThisFrame();
    /// The director's projection for its mode, scaled so the texture's size in points fills it.
    Mat4 textureProjection() const;
    const SceneContext* drawingContext() const;
    Renderer* contextRenderer() const;
    /// With the copy texture (GL_QCOM drivers): clears the copy attached, then attaches the texture again.
    void clearTextureCopyWithContext();

    Rect _fullviewPort; // (0, 0, pixel width, pixel height)
    GLFramebuffer _FBO;
    GLRenderbuffer _depthRenderBuffer; // 0 without a depth buffer
    std::uint32_t _oldFBO = 0;
    Texture2D* _texture = nullptr;  // borrowed: the sprite retains it
    RefPtr<Texture2D> _textureCopy; // only where the GL extensions contain "GL_QCOM"
    PixelFormat _pixelFormat = PixelFormat::RGBA8888;

    std::uint32_t _clearFlags = 0; // GL clear mask
    Color4F _clearColor{0, 0, 0, 0};
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;

    RefPtr<Sprite> _sprite; // also a child
    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    SaveFileCallback _saveFileCallback;

    // Captured by begin (call time) and swapped in by onBegin (render time); onEnd puts back the old.
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix; // the director's projection with the texture's orthographic scale
    RenderPass _callerPass; // the renderer's pass at begin, restored by end (visiting is not culled inside)
    RenderPass _oldPass;    // the renderer's pass at onBegin, restored by onEnd
    GL::Viewport _oldViewport;
};

} // namespace gale
