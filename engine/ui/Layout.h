// Layout - the container widget: arranges its widget children with a layout manager (vertical,
// horizontal, relative) or leaves them where they are, clips what it draws to its rectangle with the
// stencil buffer or the scissor test, and paints a solid, gradient or image background (the image
// optionally nine-sliced). Registered with the object factory as "Layout" by `registerWidgets`.
// Main thread only; the clipping calls GLES2 directly for the state the renderer does not track.
#pragma once

#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gale {
class DrawNode;
class LayerColor;
class LayerGradient;
} // namespace gale

namespace gale::ui {

class LayoutManager;
class Scale9Sprite;

class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : std::int32_t { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : std::int32_t { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : std::int32_t { NONE = 0, SOLID = 1, GRADIENT = 2 };

    /// Autoreleased; null on failure.
    static Layout* create();
    /// The widget's init; then the custom size used as it stands, content size zero, anchor (0, 0).
    bool init() override;
    /// "Layout".
    std::string getDescription() const override;

    // Children. A widget child gets the layout parameter the layout type needs; the children are
    // arranged again at the next visit.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Arrangement.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    /// Arranges the children now.
    virtual void forceDoLayout();
    /// Arranges the children when something asked for it since the last arrangement.
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // Clipping.
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    /// The scissor rectangle in world points: this layout's box cut to its clipping parent's.
    const Rect& getClippingRect();
    /// The stencil shape while stencil clipping is on, else null (borrowed).
    DrawNode* getClippingStencil() const { return _clippingStencil.get(); }

    // Background colour.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _backGroundColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gradientStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gradientEndColor; }
    void setBackGroundColorOpacity(std::uint8_t opacity);
    std::uint8_t getBackGroundColorOpacity() const { return _backGroundColorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    /// The solid and gradient layers while their type is on, else null (borrowed).
    LayerColor* getBackGroundColorLayer() const { return _colorRender; }
    LayerGradient* getBackGroundGradientLayer() const { return _gradientRender; }

    // Background image.
    /// An empty name changes nothing.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    /// Borrowed; null until an image is asked for.
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }

    // Focus bookkeeping; the search through the children is the focus navigation's.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChildEnabled = pass; }
    bool isPassFocusToChild() const { return _passFocusToChildEnabled; }
    /// Picks the child index that receives focus entering the layout; `init` binds it to the
    /// nearest search, and each hand-over to a child binds it again (nearest or farthest).
    std::function<int(FocusDirection, Widget*)> passFocusToChildCallback;

    // Focus navigation. Inside a horizontal layout left and right step to the previous and next
    // focusable child, inside a vertical one up and down do; the other directions leave for the
    // enclosing layout. Focus entering a layout goes to the child nearest to (or farthest from) the
    // widget that had it. Each move ends in `dispatchFocusEvent`. Indices are positions in the
    // child list; a widget's centre is the world point at the middle of its content size (of its
    // accumulated size for a layout).
    /// The next widget to focus from `current` in `direction`; `current` when focus stays.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    /// Focus entering the layout: the layout itself when no child takes focus, or when the hand-over
    /// comes back to this layout (a child layout with nothing to focus), so the search ends.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    /// The focusable child nearest to `base` (the first focusable one for a null or own base); 0
    /// when none is focusable.
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    /// The first focusable child's index, else 0.
    int findFirstFocusEnabledWidgetIndex() const;
    /// Binds `passFocusToChildCallback` to the nearest or farthest search by where `base` lies;
    /// keeps the binding when `base` is null or the layout holds no plain widget to compare with.
    void findProperSearchingFunctor(FocusDirection direction, Widget* base);
    /// Child distances to `base`, truncated to whole points; the largest float with no candidate.
    float calculateNearestDistance(Widget* base);
    /// The most negative float with no candidate.
    float calculateFarthestDistance(Widget* base);
    /// The children's sizes with half their margins, the plain widgets' overlap across the
    /// stacking direction taken off; nothing is taken off when there is no plain widget.
    Size getLayoutAccumulatedSize() const;
    /// The first widget child at or after `index`, else the nearest one before it, else null.
    Widget* getChildWidgetByIndex(std::ptrdiff_t index) const;
    /// Depth first through child layouts; null when there is none.
    Widget* findFirstNonLayoutWidget();
    bool checkFocusEnabledChild() const;
    /// Whether `widget` is at the end `direction` points to at every layout level above it.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    /// Whether a looping layout above `widget` wraps focus in `direction`.
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;


protected:
    Layout();
    ~Layout() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /// Gives a widget child the parameter kind the layout type needs.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void setStencilClippingSize();
    void addBackGroundImage();

    // The clipping steps, run by the renderer in queue order. The stencil nesting depth is the
    // renderer's clip stack (renderer/VisitState.h); the GL state they restore is the one the GL
    // state cache kept, never read back from GL.
    void onBeforeVisitStencil(Renderer* renderer);
    void onAfterDrawStencil();
    void onAfterVisitStencil(Renderer* renderer);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    /// Draws a quad over the whole target with the current stencil and colour state.
    void drawFullScreenQuadClearStencil(Renderer* renderer);

    /// Focus on a found child: a layout passes it on to its own children, a widget takes it.
    Widget* focusChild(FocusDirection direction, Widget* current, Widget* child);
    /// Past an end of the children without wrapping: stay, or leave for the enclosing layout.
    Widget* focusPastEnd(FocusDirection direction, Widget* current);

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr; // a protected child; not retained here
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _backGroundImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    std::uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;       // a protected child; not retained here
    LayerGradient* _gradientRender = nullptr; // a protected child; not retained here
    Color3B _backGroundColor = Color3B::WHITE;
    Color3B _gradientStartColor = Color3B::WHITE;
    Color3B _gradientEndColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    std::uint8_t _backGroundColorOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    RefPtr<DrawNode> _clippingStencil;
    Rect _clippingRect;                // world points
    Layout* _clippingParent = nullptr; // not retained; found while computing the rectangle
    bool _clippingRectDirty = true;

    // GL state around the stencil pass, saved before and restored after.
    bool _savedStencilEnabled = false;
    std::uint32_t _savedStencilWriteMask = ~0u;
    std::uint32_t _savedStencilFunc = 0x0207; // GL_ALWAYS
    std::int32_t _savedStencilRef = 0;
    std::uint32_t _savedStencilValueMask = ~0u;
    std::uint32_t _savedStencilFail = 0x1E00; // GL_KEEP
    std::uint32_t _savedStencilPassDepthFail = 0x1E00;
    std::uint32_t _savedStencilPassDepthPass = 0x1E00;
    bool _savedDepthWriteMask = true;
    std::uint32_t _stencilMaskLayerLE = 0; // this stencil layer's bit and every bit below it
    bool _stencilSkipped = false;          // nested deeper than the stencil bits: drawn unclipped

    bool _savedScissorEnabled = false;     // the scissor state an enclosing scissor layout set
    Rect _savedScissorRect;                // in points
    bool _savedColorMask[4] = {true, true, true, true}; // while a layout too deep for the stencil draws its shape

    std::unique_ptr<GroupCommand> _groupCommand; // made on the first stencil visit, for its renderer
    Renderer* _groupRenderer = nullptr;          // not retained; the renderer the group's queue is in
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChildEnabled = true;
    bool _isFocusPassing = false;
    bool _handingFocusToChild = false; // set while passFocusToChild runs, to stop a hand-over cycle
};

} // namespace gale::ui
