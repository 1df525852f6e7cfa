/*
 * Renders node subtrees into an off-screen texture through a frame buffer and shows that texture
 * through a child sprite. Init builds the texture, a second copy texture when the GL_QCOM
 * extension is reported, the frame buffer and an optional depth buffer, and keeps them only if the
 * frame buffer is complete. begin and end run at visit time: they push matrices, switch the
 * renderer's pass and queue a group of commands. The queued onBegin, clears and onEnd run later at
 * draw time to bind the frame buffer, set the viewport and restore both. Saving also runs as a
 * queued command.
 */
#include "scene/draw/RenderTexture.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/PowerOfTwo.h"
#include "renderer/Configuration.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/SceneContext.h"
#include "scene/sprites/Sprite.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace gale {

namespace {

// The director's own projections (Director::setProjection), rebuilt here without its side effects:
// re-applying the mode through the director would also reset the viewport and re-frame every camera.
constexpr float kOrthoNear = -1024.0f;
constexpr float kOrthoFar = 1024.0f;
// The 3D far plane is not a constant: textureProjection derives it as the eye distance plus half
// the window height.
constexpr float kPerspectiveFov = 60.0f;
constexpr float kPerspectiveNear = 10.0f;


// Lets calloc and malloc buffers be owned by unique_ptr and freed with std::free on every return
// path.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

/// A new texture of the pixel size holding `zeros` (borrowed); null, logged, on failure.
Texture2D* makeTargetTexture(const void* zeros, std::int64_t bytes, PixelFormat format, int width, int height,
                             float scale) {
    // The texture keeps the reference it gets from new. On failure it is released here, so the
    // caller owns only a non-null result.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    texture->setContentScaleFactor(scale);
    // The content size is the full texture in pixels, which can be the power-of-two size larger
    // than the area drawn to.
    if (!texture->initWithData(zeros, bytes, format, width, height, Size(width, height))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

// Lowers each byte so the extension check in saveToFile ignores case: Shot.PNG matches .png.
std::string lowered(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height) {
    auto* texture = new (std::nothrow) RenderTexture();
    if (!texture) {
        return nullptr;
    }
    // Always RGBA8888 with no depth-stencil buffer. The result is autoreleased, so a caller that
    // keeps it must retain it.
    if (!texture->initWithWidthAndHeight(width, height, PixelFormat::RGBA8888, 0)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// The group command is tied to whatever renderer drawingContext yields while the object is being
// constructed.
RenderTexture::RenderTexture() : _groupCommand(contextRenderer()) {}

RenderTexture::~RenderTexture() = default; // the handles delete the frame and depth buffers

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format,
                                           std::uint32_t depthStencilFormat) {
    // _FBO is set only at the end of a successful init, so its presence marks an object that is
    // already set up.
    if (_FBO) {
        log("RenderTexture: already initialised");
        return false;
    }
    Configuration* configuration = Configuration::getInstance();
    const float scale = SceneContext::contentScale(_sceneContext);
    // Example: 100x50 points at content scale 2 give 200x100 pixels. A side under 1 pixel, a NaN,
    // or a side over the GL maximum (when that is above 0) is refused.
    const float scaledWidth = static_cast<float>(width) * scale;
    const float scaledHeight = static_cast<float>(height) * scale;
    const int maxSide = configuration->getMaxTextureSize();
    if (!(scaledWidth >= 1.0f && scaledHeight >= 1.0f) ||
        (maxSide > 0 && (scaledWidth > static_cast<float>(maxSide) || scaledHeight > static_cast<float>(maxSide)))) {
        log("RenderTexture: a size of %dx%d points (%gx%g pixels) cannot be drawn to", width, height,
            static_cast<double>(scaledWidth), static_cast<double>(scaledHeight));
        return false;
    }
    // Truncated toward zero: 200.7 pixels become 200.
    const int pixelWidth = static_cast<int>(scaledWidth);
    const int pixelHeight = static_cast<int>(scaledHeight);
    int textureWidth = pixelWidth;
    int textureHeight = pixelHeight;
    // Without non-power-of-two support the texture rounds up, so 200x100 becomes 256x128.
    // _fullviewPort keeps 200x100, so only that corner is drawn to.
    if (!configuration->supportsNPOT()) {
        textureWidth = static_cast<int>(geNextPOT(static_cast<std::uint32_t>(pixelWidth)));
        textureHeight = static_cast<int>(geNextPOT(static_cast<std::uint32_t>(pixelHeight)));
    }

    // The texture starts transparent black: GL leaves new storage undefined.
    const auto bytes = static_cast<std::int64_t>(textureWidth) * textureHeight * 4;
    // The size is counted in 64 bits at four bytes per pixel, and calloc zero-fills it.
    MallocBuffer zeros(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(bytes), 1)));
    if (!zeros) {
        log("RenderTexture: out of memory for %dx%d pixels", textureWidth, textureHeight);
        return false;
    }

    // Built in locals and kept only when the frame buffer is complete; the bindings are put back.
    const std::uint32_t oldFBO = GL::boundFramebuffer();
    // Both bindings are read before anything is bound, so every path below can put them back.
    const std::uint32_t oldRenderbuffer = GL::boundRenderbuffer();
    auto texture =
        RefPtr<Texture2D>::adopt(makeTargetTexture(zeros.get(), bytes, format, textureWidth, textureHeight, scale));
    RefPtr<Texture2D> textureCopy;
    // The copy texture is made only when the main one exists, from the same zero buffer.
    if (texture && configuration->checkForGLExtension("GL_QCOM")) {
        textureCopy =
            RefPtr<Texture2D>::adopt(makeTargetTexture(zeros.get(), bytes, format, textureWidth, textureHeight, scale));
    }
    // Released as soon as both textures are made; nothing below reads it.
    zeros.reset();
    // With the extension reported, a missing copy fails init just as a missing main texture does.
    if (!texture || (configuration->checkForGLExtension("GL_QCOM") && !textureCopy)) {
        log("RenderTexture: cannot make a %dx%d texture", textureWidth, textureHeight);
        return false;
    }

    GLFramebuffer framebuffer = makeGLFramebuffer();
    GLRenderbuffer depthBuffer;
    bool complete = false;
    if (framebuffer) {
        GL::bindFramebuffer(framebuffer.get());
        GL::attachColorTexture(texture->getName());
        bool depthOk = true;
        if (depthStencilFormat != 0) {
            depthBuffer = makeGLRenderbuffer();
            // If the depth buffer cannot be made or attached, depthOk is false and the status
            // query is skipped. Status 0 then fails the completeness test without the
            // incomplete-status log.
            depthOk = depthBuffer && GL::attachDepthRenderbuffer(depthBuffer.get(), depthStencilFormat, textureWidth,
                                                                 textureHeight, depthStencilFormat == 0x88F0);
        }
        const std::uint32_t status = depthOk ? GL::framebufferStatus() : 0;
        complete = status == GL_FRAMEBUFFER_COMPLETE;
        if (depthOk && !complete) {
            log("RenderTexture: the %dx%d frame buffer is not complete (status 0x%X)", textureWidth, textureHeight,
                status);
        }
    } else {
        log("RenderTexture: GL gave no frame buffer");
    }
    // Restored on success and failure alike, so init leaves the caller's bindings as they were.
    GL::bindRenderbuffer(oldRenderbuffer);
    GL::bindFramebuffer(oldFBO);
    if (!complete) {
        // The RefPtr and handle locals release the textures, frame buffer and depth buffer on this
        // return.
        return false; // the handles delete what was made
    }

    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    if (!sprite) {
        log("RenderTexture: cannot make the sprite showing the texture");
        return false;
    }
    sprite->setFlippedY(true); // GL's rows run bottom up
    sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    // Holds the drawn area in pixels, not the possibly larger texture size. The viewport and
    // projection scaling are built from it.
    _fullviewPort = Rect(0, 0, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    _pixelFormat = format;
    _FBO = std::move(framebuffer);
    _depthRenderBuffer = std::move(depthBuffer);
    _oldFBO = oldFBO;
    _texture = texture.get(); // the sprite keeps it from here on
    _textureCopy = std::move(textureCopy);
    _sprite = sprite;
    // With _autoDraw false, draw returns at once, and content comes only from explicit begin and
    // end brackets.
    _autoDraw = false;
    addChild(sprite);
    return true;
}

// ------------------------------------------------------------------------------------------- brackets

// A render texture draws for its tree's context, or, used outside any tree (begin, visit some nodes,
// end), for the construction context.
const SceneContext* RenderTexture::drawingContext() const { return SceneContext::orConstruction(_sceneContext); }

Renderer* RenderTexture::contextRenderer() const {
    const SceneContext* context = drawingContext();
    return context ? context->renderer : nullptr;
}

// Starts from the visit state's projection and, when the window has area, replaces it with the 2D
// or 3D projection for its mode. It then multiplies by an orthographic scale mapping the window's
// pixel size onto the texture's. Example in 2D: a 480x320 window at scale 1 with a 240x160 area
// gives ratios 0.5, an ortho spanning -0.5..0.5. That doubles coordinates, so the window's
// lower-left 240x160 fills the texture.
Mat4 RenderTexture::textureProjection() const {
    const SceneContext* context = drawingContext();
    const Renderer* renderer = context ? context->renderer : nullptr;
    const Size points = context ? context->winSize : Size::ZERO;
    const float scale = context ? context->contentScaleFactor : 1.0f;
    // CUSTOM, also used when there is no context, skips the mode step and keeps the visit state's
    // projection.
    const SceneContext::Projection mode = context ? context->projection : SceneContext::Projection::CUSTOM;
    Mat4 projection = renderer ? renderer->getVisitState().getProjectionMatrix() : Mat4::IDENTITY;
    const bool hasArea = points.width > 0.0f && points.height > 0.0f;
    if (hasArea && mode == SceneContext::Projection::_2D) {
        Mat4::createOrthographicOffCenter(0.0f, points.width, 0.0f, points.height, kOrthoNear, kOrthoFar, &projection);
    } else if (hasArea && mode == SceneContext::Projection::_3D) {
        const float zEye = context->getZEye();
        Mat4 perspective;
        Mat4::createPerspective(kPerspectiveFov, points.width / points.height, kPerspectiveNear,
                                zEye + points.height / 2.0f, &perspective);
        Mat4 lookAt;
        Mat4::createLookAt(Vec3(points.width / 2.0f, points.height / 2.0f, zEye),
                           Vec3(points.width / 2.0f, points.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), &lookAt);
        Mat4::multiply(perspective, lookAt, &projection);
    }
    // Scales the window's frame to the texture's: x over +-(texture / window) fills the target.
    const Size pixels(points.width * scale, points.height * scale);
    // With a zero-size window no scaling is applied and the projection is returned as built.
    if (pixels.width > 0.0f && pixels.height > 0.0f) {
        const float widthRatio = _fullviewPort.size.width / pixels.width;
        const float heightRatio = _fullviewPort.size.height / pixels.height;
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(-widthRatio, widthRatio, -heightRatio, heightRatio, -1.0f, 1.0f,
                                          &orthographic);
        Mat4 scaled;
        Mat4::multiply(projection, orthographic, &scaled);
        projection = scaled;
    }
    return projection;
}

// Runs at visit time. It pushes both matrix stacks (end pops them), loads the texture projection
// and switches the renderer's pass so nodes visited next cull and draw for the texture. It then
// opens a group and queues onBegin, which binds the frame buffer when the group runs. Each begin
// that finds a renderer needs one end.
void RenderTexture::begin() {
    const SceneContext* context = drawingContext();
    Renderer* renderer = context ? context->renderer : nullptr;
    // Returns before pushing anything; end reads the same context, so it also returns and the
    // stacks stay balanced.
    if (!renderer) {
        return; // nothing draws without a renderer
    }
    VisitState& state = renderer->getVisitState();
    state.pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    state.pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    // The current model-view is saved here and reloaded by onBegin at draw time.
    _transformMatrix = state.getModelViewMatrix();
    _projectionMatrix = textureProjection();
    state.loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _projectionMatrix);
    // In CUSTOM projection mode the caller's model-view is kept as it is.
    if (context->projection != SceneContext::Projection::CUSTOM) {
        state.loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY); // nodes visit from the origin
    }

    // Nodes visited until `end` are culled against the texture, not the window: not at all.
    _callerPass = renderer->getRenderPass();
    RenderPass pass = _callerPass;
    pass.viewProjection = _projectionMatrix;
    // Viewport size in points: pixels over the content scale, so 200x100 pixels at scale 2 give
    // 100x50.
    pass.viewportSize = _fullviewPort.size * (1.0f / context->contentScaleFactor);
    pass.isDefaultCamera = false;
    renderer->beginPass(pass);

    // The group takes this node's global z. Commands queued until popGroup go into the group's own
    // queue and run together in queue order.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // onBegin and the other queued steps capture this, so the object must live until the frame is
    // drawn.
    keepAliveThisFrame();
    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Clears colour only; the depth and stencil values passed are ignored by that flag set.
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The clear values are stored before begin. onClear is queued after onBegin, so it clears the
// texture's frame buffer when it runs.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   std::uint32_t flags) {
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    begin();
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this] { onClear(); };
    if (Renderer* renderer = contextRenderer()) {
        renderer->addCommand(&_beginWithClearCommand);
    }
}

// Queues onEnd inside the group before closing it, then restores the caller's pass and pops the
// stacks that begin pushed.
void RenderTexture::end() {
    Renderer* renderer = contextRenderer();
    if (!renderer) {
        return;
    }
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    renderer->beginPass(_callerPass);
    renderer->getVisitState().popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    renderer->getVisitState().popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Forms a whole bracket of its own that clears only depth, run at draw time like the other queued
// steps.
void RenderTexture::clearDepth(float depthValue) {
    _clearDepth = depthValue;
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this] { onClearDepth(); };
    if (Renderer* renderer = contextRenderer()) {
        renderer->addCommand(&_clearDepthCommand);
    }
    end();
}

// Clears immediately rather than through a queued command, unlike the other clears.
void RenderTexture::clearStencil(int stencilValue) {
    // The texture's own stencil buffer, whatever frame buffer the caller has bound.
    const std::uint32_t bound = GL::boundFramebuffer();
    GL::bindFramebuffer(_FBO.get());
    GL::clearWithValues(GL_STENCIL_BUFFER_BIT, Color4F(), 0.0f, stencilValue);
    GL::bindFramebuffer(bound);
}

void RenderTexture::keepAliveThisFrame() {
    // The renderer holds the queued steps, members of this object, until it has drawn the frame; the
    // pool drains after that. Counting the steps run instead would not do: a second bracket in the same
    // frame shares the group's queue, whose steps then run twice.
    retain();
    // Each call adds one retain matched by one pool release, so every bracket and save in a frame
    // holds its own reference.
    autorelease();
}

// ----------------------------------------------------------------------------------- visit and draw

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible || !isVisitableInPass(renderer)) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushVisitTransform(renderer, _modelViewTransform);
    // The sprite is visited with this node's transform and shows the texture on screen. The other
    // children reach the screen only through the texture, by way of draw.
    if (_sprite) {
        _sprite->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    popVisitTransform(renderer);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    if (!_autoDraw || !renderer) {
        return;
    }
    // With auto draw on, each frame opens a bracket, clears with the stored clear values, draws
    // every child except the sprite into the texture, and closes the bracket.
    begin();
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this] { onClear(); };
    renderer->addCommand(&_clearCommand);
    sortAllChildren();
    for (std::ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child != _sprite.get()) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

// -------------------------------------------------------------------------------------- queued steps

void RenderTexture::onBegin() {
    // Runs at draw time inside the group. It saves the current matrices, pass, viewport and frame
    // buffer binding for onEnd, then points each of them at the texture.
    Renderer* renderer = contextRenderer();
    if (!renderer) {
        return;
    }
    VisitState& state = renderer->getVisitState();
    _oldProjMatrix = state.getProjectionMatrix();
    _oldTransMatrix = state.getModelViewMatrix();
    state.loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _projectionMatrix);
    state.loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _transformMatrix);

    // What the commands inside the bracket draw with travels in the renderer's pass.
    _oldPass = renderer->getRenderPass();
    RenderPass pass = _oldPass;
    pass.viewProjection = _projectionMatrix;
    pass.viewportSize = _fullviewPort.size * (1.0f / SceneContext::contentScale(_sceneContext));
    pass.isDefaultCamera = false;
    renderer->beginPass(pass);

    _oldViewport = GL::currentViewport();
    // The viewport covers the drawn area in pixels, not a larger power-of-two texture.
    GL::setViewport({0, 0, static_cast<int>(_fullviewPort.size.width), static_cast<int>(_fullviewPort.size.height)});
    _oldFBO = GL::boundFramebuffer();
    GL::bindFramebuffer(_FBO.get());
    // When a copy texture exists, it is cleared through the just-bound frame buffer before drawing
    // starts.
    clearTextureCopyWithContext();
}

void RenderTexture::onEnd() {
    // The frame buffer and viewport are restored even without a renderer; the pass and matrices
    // only with one.
    GL::bindFramebuffer(_oldFBO);
    GL::setViewport(_oldViewport);
    Renderer* renderer = contextRenderer();
    if (!renderer) {
        return;
    }
    renderer->beginPass(_oldPass);
    renderer->getVisitState().loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    renderer->getVisitState().loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear() {
    GL::clearWithValues(_clearFlags, _clearColor, _clearDepth, _clearStencil);
}

void RenderTexture::onClearDepth() {
    GL::clearWithValues(GL_DEPTH_BUFFER_BIT, Color4F(), _clearDepth, 0);
}

// Attaches the copy as the colour target, clears colour and depth to transparent black and 1, then
// re-attaches the main texture. It expects _FBO to be bound.
void RenderTexture::clearTextureCopyWithContext() {
    if (!_textureCopy) {
        return;
    }
    GL::attachColorTexture(_textureCopy->getName());
    GL::clearWithValues(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, Color4F(), 1.0f, 0);
    GL::attachColorTexture(_texture->getName());
}

// ------------------------------------------------------------------------------- read-back and save

Image* RenderTexture::newImage(bool flipImage) {
    if (!_texture) {
        return nullptr;
    }
    // Reads the whole texture, including any power-of-two padding beyond the drawn area.
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    auto* image = new (std::nothrow) Image();
    // An empty image, not null, comes back when the size is zero or memory runs out; onSaveToFile
    // checks getData for that.
    if (!image || width <= 0 || height <= 0) {
        return image;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    MallocBuffer pixels(static_cast<unsigned char*>(std::malloc(bytes)));
    MallocBuffer flipped(flipImage ? static_cast<unsigned char*>(std::malloc(bytes)) : nullptr);
    if (!pixels || (flipImage && !flipped)) {
        log("RenderTexture: out of memory reading back %dx%d pixels", width, height);
        return image;
    }

    const std::uint32_t oldFBO = GL::boundFramebuffer();
    // The caller's binding is read first and put back after the read, so read-back leaves it
    // unchanged.
    GL::bindFramebuffer(_FBO.get());
    clearTextureCopyWithContext();
    GL::readPixelsRGBA(0, 0, width, height, pixels.get());
    GL::bindFramebuffer(oldFBO);

    const unsigned char* rows = pixels.get();
    if (flipImage) {
        // Row y goes to row height-1-y. With 4 rows, row 0 becomes row 3, turning GL's bottom-up
        // rows top down.
        for (int y = 0; y < height; ++y) {
            std::memcpy(flipped.get() + static_cast<std::size_t>(height - 1 - y) * rowBytes,
                        pixels.get() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        }
        rows = flipped.get();
    }
    image->initWithRawData(rows, static_cast<std::int64_t>(bytes), width, height, 8, false);
    return image;
}

// A name containing .png anywhere, in any case, keeps isRGBA; one containing only .jpg forces no
// alpha. The file goes under the writable path and is written at draw time by a queued command.
// The callback then gets the full path, or an empty string when saving failed.
bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveFileCallback callback) {
    const std::string name = lowered(fileName);
    if (name.find(".png") == std::string::npos) {
        if (name.find(".jpg") == std::string::npos) {
            log("RenderTexture: cannot save %s: only .png and .jpg names are written", fileName.c_str());
            return false;
        }
        isRGBA = false; // JPEG has no alpha
    }
    _saveFileCallback = std::move(callback);
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;

    keepAliveThisFrame();
    _saveToFileCommand.init(_globalZOrder);
    // fullPath and isRGBA are captured by value. The callback is stored on the object, so a second
    // save before the frame draws replaces it.
    _saveToFileCommand.func = [this, fullPath, isRGBA] { onSaveToFile(fullPath, isRGBA); };
    Renderer* renderer = contextRenderer();
    if (!renderer) {
        log("RenderTexture: no renderer to save %s with", fileName.c_str());
        return false;
    }
    renderer->addCommand(&_saveToFileCommand);
    return true;
}

// The format argument is not used; the file name decides the format.
bool RenderTexture::saveToFile(const std::string& fileName, Image::Format, bool isRGBA, SaveFileCallback callback) {
    return saveToFile(fileName, isRGBA, std::move(callback));
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA) {
    // Flipped so rows run top down, as the saved file expects.
    Image* image = newImage(true);
    bool saved = false;
    if (image && image->getData()) {
        // Image::saveToFile takes the opposite flag, hence the negation.
        saved = image->saveToFile(fullPath, !isRGBA); // logs its own failure
    } else {
        log("RenderTexture: nothing to save to %s: the pixels could not be read", fullPath.c_str());
    }
    if (image) {
        image->release();
    }
    if (_saveFileCallback) {
        // An empty path tells the callback that nothing was saved.
        _saveFileCallback(this, saved ? fullPath : std::string());
    }
}

} // namespace gale
