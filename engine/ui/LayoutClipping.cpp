// The layout's clipping: the stencil pass (a bit per nested stencil layout, set inside the layout's
// shape) and the scissor rectangle cut to the enclosing clipping layouts.
#include "ui/Layout.h"

#include "core/Log.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneContext.h"
#include "scene/GLView.h"
#include "scene/draw/DrawNode.h"
#include "scene/internal/DrawOrder.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <algorithm>

namespace gale::ui {

namespace {

/// The stencil bits a layer may use: those of the target, and never past bit 30 of the mask.
int usableStencilBits() { return std::clamp(GL::stencilBits(), 0, 31); }

} // namespace

// Only the stencil type owns a shape; under scissor clipping just the flag changes, and the
// rectangle is worked out at draw time. If the shape cannot be made, the flag stays on with no
// shape, and stencilClippingVisit then draws the layout unclipped.
void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        DrawNode* stencil = DrawNode::create();
        if (!stencil) {
            log("Layout: no stencil shape could be made");
            return;
        }
        // The shape is not a child, so its enter and exit calls are made here to match the
        // layout's running state; setStencilClippingSize then sizes it to the current content
        // size.
        if (_running) {
            stencil->onEnter();
        }
        _clippingStencil = stencil;
        setStencilClippingSize();
    } else if (_clippingStencil) {
        if (_running) {
            _clippingStencil->onExit();
        }
        _clippingStencil = nullptr;
    }
}

// Clipping is switched off under the old type and back on under the new one, so a stencil shape is
// dropped or made to suit the new type while the enabled state is kept.
void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool wasEnabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(wasEnabled);
}

// The shape is the content box in the layout's own coordinates, from (0, 0) to the content size,
// filled with a border width of zero.
void Layout::setStencilClippingSize() {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) {
        return;
    }
    const Vec2 rect[4] = {Vec2(0, 0), Vec2(_contentSize.width, 0), Vec2(_contentSize.width, _contentSize.height),
                          Vec2(0, _contentSize.height)};
    const Color4F green(0, 1, 0, 1);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0, green);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Renderers are adapted and children arranged before any clip is queued, so the children are
    // placed before they draw; without clipping or without a renderer the plain widget visit runs.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled || !renderer) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    }
}

// ---- Stencil ----

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_clippingStencil) {
        // The shape could not be made (logged): draw unclipped rather than not at all.
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Queue order inside the group: clear and arm this layout's stencil bit, draw the shape,
    // switch to testing, draw the children, restore. The commands only hold lambdas; the GL work
    // runs later, when the renderer executes the group's queue, which is why this layout and the
    // renderer are captured.
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushVisitTransform(renderer, _modelViewTransform);

    // A group command is built for one renderer, so it is rebuilt when another renderer visits
    // this layout; otherwise it is reused on every visit.
    if (!_groupCommand || _groupRenderer != renderer) {
        _groupCommand = std::make_unique<GroupCommand>(renderer);
        _groupRenderer = renderer;
    }
    _groupCommand->init(_globalZOrder);
    renderer->addCommand(_groupCommand.get());
    renderer->pushGroup(_groupCommand->getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [this, renderer] { onBeforeVisitStencil(renderer); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    // The shape is visited with this layout's own transform, so its local box lands where the
    // layout is drawn.
    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    visitAllChildren(renderer, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this, renderer] { onAfterVisitStencil(renderer); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    popVisitTransform(renderer);
}

void Layout::onBeforeVisitStencil(Renderer* renderer) {
    // pushStencilLayer gives the nesting depth as a bit index: the outermost stencil layout uses
    // bit 0 and one inside it uses bit 1. The depth write mask is saved before the skip test so
    // that onAfterDrawStencil can restore it on both paths.
    const int layer = renderer->getVisitState().pushStencilLayer();
    // One stencil bit per nesting level: a layout nested deeper than the bits can hold draws without
    // its own clip (the enclosing ones still apply), and its shape must not reach the colour buffer.
    _savedDepthWriteMask = GL::isDepthMaskEnabled();
    // With 8 stencil bits, layers 0 to 7 clip and a ninth nested layout (layer 8) is skipped; its
    // shape still draws, but with colour and depth writes off it leaves no mark.
    _stencilSkipped = layer >= usableStencilBits();
    if (_stencilSkipped) {
        static bool logged = false;
        if (!logged) {
            log("Layout: stencil layouts nested deeper than the stencil buffer's bits draw unclipped");
            logged = true;
        }
        GL::currentColorMask(_savedColorMask);
        GL::colorMask(false, false, false, false);
        GL::depthMask(false);
        return;
    }

    // Layer 2 gives maskLayer 4, maskLayerBelow 3 and _stencilMaskLayerLE 7, which covers this bit
    // and the bits of the two enclosing layouts.
    const std::uint32_t maskLayer = 1u << layer;
    const std::uint32_t maskLayerBelow = maskLayer - 1;
    _stencilMaskLayerLE = maskLayer | maskLayerBelow;

    // The state comes from the GL state cache and is kept in fields because the restore runs in a
    // later command.
    const GL::StencilState saved = GL::currentStencilState();
    _savedStencilEnabled = saved.enabled;
    _savedStencilWriteMask = saved.writeMask;
    _savedStencilFunc = saved.func;
    _savedStencilRef = saved.ref;
    _savedStencilValueMask = saved.valueMask;
    _savedStencilFail = saved.fail;
    _savedStencilPassDepthFail = saved.passDepthFail;
    _savedStencilPassDepthPass = saved.passDepthPass;

    // The write mask limits every stencil write to this layer's bit, so the enclosing layouts'
    // bits stay as they are; depth writes are off so the clearing quad and the shape leave the
    // depth buffer alone.
    GL::setStencilTest(true);
    GL::stencilMask(maskLayer);
    GL::depthMask(false);

    // Clear this layer's bit everywhere, then let the shape drawn next set it.
    GL::stencilFunc(GL_NEVER, static_cast<std::int32_t>(maskLayer), maskLayer);
    // GL_NEVER fails every fragment, so the fail operation runs wherever the quad covers, and ZERO
    // clears this bit across the whole target.
    GL::stencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil(renderer);
    // The same never-passing test stays set while the shape's commands run. Each of its fragments
    // fails and is discarded, so REPLACE writes this bit (the reference value) wherever the shape
    // covers, and the shape reaches neither colour nor depth.
    GL::stencilFunc(GL_NEVER, static_cast<std::int32_t>(maskLayer), maskLayer);
    GL::stencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::onAfterDrawStencil() {
    // Depth writes come back on both paths before the children draw.
    GL::depthMask(_savedDepthWriteMask);
    if (_stencilSkipped) {
        GL::colorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        return;
    }
    // Only pixels inside this shape and every enclosing stencil shape pass.
    GL::stencilFunc(GL_EQUAL, static_cast<std::int32_t>(_stencilMaskLayerLE), _stencilMaskLayerLE);
    // KEEP on every outcome means the children are tested against the bits but never change them.
    GL::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil(Renderer* renderer) {
    // A skipped layer changed no stencil state, so only the layer count is undone; popping on both
    // paths keeps the renderer's clip stack matched to the push in onBeforeVisitStencil.
    if (!_stencilSkipped) {
        GL::StencilState saved;
        saved.enabled = _savedStencilEnabled;
        saved.writeMask = _savedStencilWriteMask;
        saved.func = _savedStencilFunc;
        saved.ref = _savedStencilRef;
        saved.valueMask = _savedStencilValueMask;
        saved.fail = _savedStencilFail;
        saved.passDepthFail = _savedStencilPassDepthFail;
        saved.passDepthPass = _savedStencilPassDepthPass;
        // The test is disabled only when it was off before, so an enclosing stencil layout's test
        // stays on with its own function and mask restored.
        GL::stencilFunc(saved.func, saved.ref, saved.valueMask);
        GL::stencilOp(saved.fail, saved.passDepthFail, saved.passDepthPass);
        GL::stencilMask(saved.writeMask);
        if (!saved.enabled) {
            GL::setStencilTest(false);
        }
    }
    renderer->getVisitState().popStencilLayer();
}

void Layout::drawFullScreenQuadClearStencil(Renderer* renderer) {
    // Without the program, the bit keeps whatever value it had before this pass.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kShaderPositionUColor);
    if (!program) {
        log("Layout: the program %s is missing; the stencil layer is not cleared", kShaderPositionUColor);
        return;
    }
    const std::int32_t colorLocation = program->getUniformLocationForName("u_color");
    // Identity model-view and projection: the quad's corners are the corners of the target.
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(colorLocation, 1, 1, 1, 1);
    // Only the position attribute is enabled, and its vertices are read from client memory after
    // any array buffer is unbound; the four corners of clip space form a fan that covers the whole
    // target.
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    GL::bindArrayBuffer(0);
    static const float vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, vertices);
    GL::drawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The quad is counted in the renderer's batch and vertex totals like any other draw.
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// ---- Scissor ----

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // The scissor setup is queued before the node's visit and the restore after it, so every
    // command the children queue in between draws inside the rectangle.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = _sceneContext ? _sceneContext->glView : nullptr;
    // The enclosing state is read when the command runs, so a scissor layout inside another one
    // finds that layout's rectangle active and keeps it for onAfterVisitScissor. Without a GL
    // view, the test turns on with whatever rectangle is already set.
    _savedScissorEnabled = GL::isScissorTestEnabled();
    if (_savedScissorEnabled && view) {
        _savedScissorRect = view->getScissorRect();
    }
    const Rect& clip = getClippingRect();
    GL::setScissorTest(true);
    if (view) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    // An enclosing scissor layout keeps clipping what it draws after this one.
    if (_savedScissorEnabled) {
        if (GLView* view = _sceneContext ? _sceneContext->glView : nullptr) {
            view->setScissorInPoints(_savedScissorRect.origin.x, _savedScissorRect.origin.y,
                                     _savedScissorRect.size.width, _savedScissorRect.size.height);
        }
    } else {
        GL::setScissorTest(false);
    }
}

const Rect& Layout::getClippingRect() {
    // The rectangle is cached until _clippingRectDirty is set again; while it is clean, the parent
    // chain is not walked.
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    // The diagonal entries a and d of the node-to-world transform scale the content size: with
    // scale 2 and no rotation, a 100 by 50 box gives a 200 by 100 rectangle.
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    _clippingParent = nullptr;
    // The walk looks only through an unbroken chain of Layout parents; the first parent that is
    // not a layout ends it, and the first clipping layout found is the one cut against.
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) {
            break;
        }
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    Rect rect(worldPos.x - scissorWidth * _anchorPoint.x, worldPos.y - scissorHeight * _anchorPoint.y, scissorWidth,
              scissorHeight);
    if (_clippingParent) {
        // The parent's rectangle is worked out first, recursively, so each cut is made against a
        // box already cut by every clipping layout above. With anchor (0, 0), a parent at x 100
        // with width 200 and this layout at x 80 with width 50: leftOffset is -20, so the origin
        // moves to 100 and the width drops to 30; rightOffset is 130 - 300, below zero, so the
        // right side stays.
        const Rect parentRect = _clippingParent->getClippingRect();
        const float leftOffset = worldPos.x - parentRect.origin.x;
        if (leftOffset < 0.0f) {
            rect.origin.x = parentRect.origin.x;
            rect.size.width += leftOffset;
        }
        const float rightOffset = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f) {
            rect.size.width -= rightOffset;
        }
        const float topOffset = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f) {
            rect.size.height -= topOffset;
        }
        const float bottomOffset = worldPos.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            rect.origin.y = parentRect.origin.y;
            rect.size.height += bottomOffset;
        }
        // A layout lying wholly outside its parent would get a negative size, so the size is held
        // at zero.
        rect.size.width = std::max(0.0f, rect.size.width);
        rect.size.height = std::max(0.0f, rect.size.height);
    }
    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- The widget's clipping check ----

// A widget's touch check against the clipping layouts above it, kept here with the clipping, so the
// widget's unit needs nothing of the layout.
bool Widget::isClippingParentContainsPoint(const Vec2& point) {
    // _affectByClipping is recomputed on every call and is true only when some widget ancestor is
    // a layout with clipping on.
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            _affectByClipping = true;
            clippingParent = layout;
            break;
        }
    }
    if (!_affectByClipping) {
        return true;
    }
    // The point must hit the nearest clipping layout, and the recursion repeats the check for that
    // layout's own clipping ancestors, ending in true when none is left.
    return clippingParent->hitTest(point) && clippingParent->isClippingParentContainsPoint(point);
}

} // namespace gale::ui
