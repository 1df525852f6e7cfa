// Layer - a full-screen node that takes input: touches (one by one or all at once), keys and the
// accelerometer, each switched on by a flag that makes or removes its listener. LayerColor adds a
// solid rectangle drawn by a custom command; LayerGradient shades that rectangle between two colours.
// Listeners are held by the event dispatcher; the layer keeps weak references to remove them, which
// read null once the dispatcher has let a listener go by another way.
#pragma once

#include "core/Types.h"
#include "core/WeakRef.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "renderer/CustomCommand.h"
#include "scene/Event.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gale {

class EventListener;
class Touch;

class Layer : public Node {
public:
    enum class TouchMode : std::int32_t { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    /// Content size = the director's window size. Returns true.
    bool init() override;
    /// "<Layer | Tag = %d>".
    std::string getDescription() const override;

    // Default handlers. onTouchBegan claims every touch (a layer has no hit test); the rest do nothing.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    /// A change while touches are enabled replaces the listener with one of the new kind.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return _touchMode; }
    /// A change while touches are enabled replaces the listener.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    /// Ignored unless the accelerometer is enabled and the layer is running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    /// Makes (scene-graph priority, bound to this layer) or removes the touch listener of the
    /// current mode; nothing when the flag is unchanged.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    /// The current listeners, borrowed (the dispatcher holds them); null when switched off.
    EventListener* getTouchListener() const { return _touchListener.get(); }
    EventListener* getKeyboardListener() const { return _keyboardListener.get(); }
    EventListener* getAccelerationListener() const { return _accelerationListener.get(); }

protected:
    /// Anchor (0.5, 0.5), anchor ignored for the position: the position is the lower-left corner.
    Layer();
    ~Layer() override = default;

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    WeakRef<EventListener> _touchListener; // the dispatcher holds these
    WeakRef<EventListener> _keyboardListener;
    WeakRef<EventListener> _accelerationListener;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

/// A layer filled with one colour (or, in LayerGradient, a gradient), blended (SRC_ALPHA,
/// ONE_MINUS_SRC_ALPHA) once initialised.
class LayerColor : public Layer, public BlendProtocol {
public:
    /// Transparent black over the window; null on failure.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    /// Over the window size.
    static LayerColor* create(const Color4B& color);

    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);
    /// "<LayerColor | Tag = %d>".
    std::string getDescription() const override;

    /// Also moves the rectangle's corners.
    void setContentSize(const Size& size) override;
    /// Queues the custom command; the corners go to view space here (the program applies only the
    /// projection).
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /// The corners in strip order: lower left, lower right, upper left, upper right (node space).
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();
    ~LayerColor() override = default;

    /// Each corner colour = the displayed colour and opacity / 255.
    void updateColor() override;
    void onDraw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    // Its callback is set once, at construction, and draws with what `draw` stored, so queuing the
    // layer each frame allocates nothing.
    CustomCommand _customCommand;
    Renderer* _drawRenderer = nullptr; // the renderer of the last draw; borrowed for that frame
    Mat4 _drawTransform;
    std::uint32_t _drawFlags = 0;
    Vec3 _noMVPVertices[4];
};

/// A colour layer shaded from the start colour (the node's colour) to the end colour along a vector,
/// (0, -1) by default: the start colour at the top.
class LayerGradient : public LayerColor {
public:
    /// Black to black; null on failure.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);
    /// "<LayerGradient | Tag = %d>".
    std::string getDescription() const override;

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(std::uint8_t opacity);
    std::uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(std::uint8_t opacity);
    std::uint8_t getEndOpacity() const { return _endOpacity; }
    /// A zero vector gives the flat start colour.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    /// On: the direction is stretched so that the corners reach the full start and end colours.
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient() = default;
    ~LayerGradient() override = default;

    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    std::uint8_t _startOpacity = 255;
    std::uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

} // namespace gale
