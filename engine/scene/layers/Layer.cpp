/*
 * Implements layers that take input and draw coloured rectangles. The enable setters make
 * listeners whose lambdas forward events to the virtual handlers, then register them through
 * addEventListenerForNode; the mode and swallow setters rebuild the touch listener by switching
 * touches off and on again. LayerColor::draw stores the renderer, transform and flags, queues the
 * custom command and moves the corners into view space; at render time the command's callback runs
 * onDraw with the stored values. LayerGradient replaces updateColor to give each corner its own
 * colour along a vector. Each `create` goes through autoreleasedIf, so a failed allocation or init
 * returns null.
 */
#include "scene/layers/Layer.h"
#include "scene/internal/Autoreleased.h"

#include "core/Mat4.h"
#include "core/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Device.h"
#include "renderer/GLDraw.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneContext.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <cmath>
#include <new>

namespace gale {

namespace {

using detail::autoreleasedIf;

} // namespace

// ---- Layer ----

Layer::Layer() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setIgnoreAnchorPointForPosition(true);
}

bool Layer::init() {
    // Because setContentSize is virtual, a LayerColor also moves its corners here. init cannot
    // fail at this level, so a subclass init fails only on its own steps.
    setContentSize(SceneContext::windowSize(_sceneContext));
    return true;
}

std::string Layer::getDescription() const { return "<Layer | Tag = " + std::to_string(getTag()) + ">"; }

bool Layer::onTouchBegan(Touch*, Event*) { return true; }
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

void Layer::setTouchEnabled(bool enabled) {
    // An unchanged flag returns at once, so enabling twice never registers a second listener.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (enabled) {
        if (_touchListener) {
            return;
        }
        if (_touchMode == TouchMode::ONE_BY_ONE) {
            auto* listener = EventListenerTouchOneByOne::create();
            if (!listener) {
                return;
            }
            listener->setSwallowTouches(_swallowsTouches);
            // The lambdas capture `this` without retaining it, and they call the virtual handlers,
            // so a subclass's overrides receive the events.
            listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
            _touchListener = listener;
        } else {
            auto* listener = EventListenerTouchAllAtOnce::create();
            if (!listener) {
                return;
            }
            // The all-at-once listener is given no swallow setting; `_swallowsTouches` applies
            // only to the one-by-one kind.
            listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
                onTouchesCancelled(t, e);
            };
            _touchListener = listener;
        }
        addEventListenerForNode(_touchListener.get());
    } else {
        if (_touchListener) {
            // The weak reference reads null once the dispatcher has let the listener go, and then
            // removal is skipped.
            removeEventListenerForNode(_touchListener.get());
        }
        _touchListener = nullptr;
    }
}

void Layer::setTouchMode(TouchMode mode) {
    if (mode == _touchMode) {
        return;
    }
    _touchMode = mode;
    if (_touchEnabled) {
        // The old listener has to be removed first: enabling while `_touchListener` is still set
        // would return at the listener check without building the new kind.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (swallowsTouches == _swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    // The swallow setting is copied into a listener only when it is made, so the listener is
    // rebuilt to take the new value.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The sensor is switched before the listeners change. The old listener is always removed, and
    // a new one is made only when enabling.
    Device::setAccelerometerEnabled(enabled);
    if (_accelerationListener) {
        removeEventListenerForNode(_accelerationListener.get());
    }
    _accelerationListener = nullptr;
    if (enabled) {
        auto* listener =
            EventListenerAcceleration::create([this](Acceleration* a, Event* e) { onAcceleration(a, e); });
        if (listener) {
            addEventListenerForNode(listener);
            _accelerationListener = listener;
        }
    }
}

void Layer::setAccelerometerInterval(double interval) {
    // With the accelerometer off or the layer not on stage there is no sensor of ours to pace.
    if (_accelerometerEnabled && isRunning()) {
        // The interval is narrowed from double to float for the device call.
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) {
        return;
    }
    _keyboardEnabled = enabled;
    // Same pattern as the accelerometer: remove any current listener, then make a new one only
    // when enabling.
    if (_keyboardListener) {
        removeEventListenerForNode(_keyboardListener.get());
    }
    _keyboardListener = nullptr;
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        if (listener) {
            listener->onKeyPressed = [this](EventKeyboard::KeyCode k, Event* e) { onKeyPressed(k, e); };
            listener->onKeyReleased = [this](EventKeyboard::KeyCode k, Event* e) { onKeyReleased(k, e); };
            addEventListenerForNode(listener);
            _keyboardListener = listener;
        }
    }
}

// ---- LayerColor ----

LayerColor::LayerColor() {
    _customCommand.func = [this] { onDraw(_drawRenderer, _drawTransform, _drawFlags); };
}

LayerColor* LayerColor::create() {
    // autoreleasedIf returns null when nothrow new fails; when init fails it releases the object
    // and returns null.
    return autoreleasedIf(new (std::nothrow) LayerColor(), [](LayerColor* l) { return l->init(); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return autoreleasedIf(new (std::nothrow) LayerColor(),
                  [&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return autoreleasedIf(new (std::nothrow) LayerColor(), [&](LayerColor* l) { return l->initWithColor(color); });
}

bool LayerColor::init() {
    const Size& win = SceneContext::windowSize(_sceneContext);
    // Colour (0, 0, 0, 0) is transparent black over the window size.
    return initWithColor(Color4B(0, 0, 0, 0), win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& win = SceneContext::windowSize(_sceneContext);
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Layer::init has already set the window size through the virtual setContentSize. The corners
    // are then zeroed below, and the size given here sets them again.
    if (!Layer::init()) {
        return false;
    }
    // This replaces the premultiplied blend the field starts with.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Real and displayed values are both set, so updateColor can read the colour before any parent
    // passes its colour down.
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& v : _squareVertices) {
        v = Vec2(0.0f, 0.0f);
    }
    // The call is virtual; for a LayerGradient it runs the gradient version, which reads the
    // fields LayerGradient::initWithColor set before calling here.
    updateColor();
    setContentSize(Size(width, height));
    // The corners reach the shader already in view space (see draw), so only the projection is
    // applied in the program.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionColorNoMVP));
    return true;
}

std::string LayerColor::getDescription() const {
    return "<LayerColor | Tag = " + std::to_string(getTag()) + ">";
}

void LayerColor::setContentSize(const Size& size) {
    // Corner 0 stays at (0, 0), and the other axes stay 0 from the zeroing in init. For example,
    // 100 x 50 gives (0,0), (100,0), (0,50), (100,50).
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    const Color4F c(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) {
        corner = c;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    if (!renderer) {
        return;
    }
    // The global Z lets the command sort among the frame's other commands.
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs later, during rendering, so it reads these stored copies instead of the
    // arguments.
    _drawRenderer = renderer;
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        Vec4 out;
        // Each corner is transformed by `_modelViewTransform`, not the `transform` argument, then
        // divided by w; for an affine matrix w is 1 and the divide changes nothing.
        _modelViewTransform.transformVector(pos, &out);
        _noMVPVertices[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program) {
        return;
    }
    program->use();
    // The renderer's current pass supplies the projection for the built-in uniforms.
    program->setUniformsForBuiltins(transform, renderer->getRenderPass());
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION | 1u << GLProgram::VERTEX_ATTRIB_COLOR);
    // With no array buffer bound, the attribute pointers below read the member arrays directly
    // from client memory.
    GL::bindArrayBuffer(0);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0, _noMVPVertices);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, false, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // In strip order, the four corners form two triangles that cover the rectangle.
    GL::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// ---- LayerGradient ----

LayerGradient* LayerGradient::create() {
    return autoreleasedIf(new (std::nothrow) LayerGradient(), [](LayerGradient* l) { return l->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return autoreleasedIf(new (std::nothrow) LayerGradient(), [&](LayerGradient* l) { return l->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    return autoreleasedIf(new (std::nothrow) LayerGradient(),
                  [&](LayerGradient* l) { return l->initWithColor(start, end, vector); });
}

// Opaque black to opaque black.
bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The fields above must be set first, because this call runs the virtual updateColor. The
    // start RGB becomes the node colour with opacity 255; start alpha lives in `_startOpacity`,
    // and node opacity only scales it.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    return "<LayerGradient | Tag = " + std::to_string(getTag()) + ">";
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(std::uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(std::uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress) {
    _compressedInterpolation = compress;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();
    // `h` is the vector's length. A zero vector returns here, leaving the flat colour
    // LayerColor::updateColor wrote.
    const float h = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    if (h == 0.0f) {
        return;
    }
    const float c = std::sqrt(2.0f);
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // The direction is scaled so its largest corner projection is sqrt 2. For example,
        // u=(0,-1) has |x|+|y|=1, so stretch is about 1.414 and u becomes (0,-1.414); a diagonal
        // such as (0.707, 0.707) keeps stretch 1.
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }
    const float opacityFactor = _displayedOpacity / 255.0f;
    // Alpha is start opacity times node opacity, divided by 255 twice; for example, 255 with node
    // opacity 128 gives about 0.502.
    const Color4F s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacityFactor / 255.0f);
    const Color4F e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacityFactor / 255.0f);
    // Each k is the start colour's share at a corner in strip order (LL, LR, UL, UR). With
    // u=(0,-1.414), k is 0, 0, 1, 1, so the top corners get the full start colour. Uncompressed
    // u=(0,-1) gives about 0.146 and 0.854 instead.
    const float k[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c), (c + u.x - u.y) / (2.0f * c),
                        (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        // A linear blend: k=1 gives the start colour and k=0 the end colour, for each channel
        // including alpha.
        _squareColors[i] = Color4F(e.r + (s.r - e.r) * k[i], e.g + (s.g - e.g) * k[i], e.b + (s.b - e.b) * k[i],
                                   e.a + (s.a - e.a) * k[i]);
    }
}

} // namespace gale
