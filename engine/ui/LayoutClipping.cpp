// The layout's clipping: the stencil pass (a bit per nested stencil layout, set inside the layout's
// shape) and the scissor rectangle cut to the enclosing clipping layouts.
#include "ui/Layout.h"

#include "core/Log.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/draw/DrawNode.h"
#include "scene/internal/DrawOrder.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace gale::ui {

int Layout::s_layer = -1;

namespace {

/// The stencil bits a layer may use: those of the target, and never past bit 30 of the mask.
int usableStencilBits() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return std::clamp(static_cast<int>(bits), 0, 31);
}

} // namespace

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

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    const bool wasEnabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(wasEnabled);
}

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
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushModelViewMatrix(_modelViewTransform);

    if (!_groupCommand || _groupRenderer != renderer) {
        _groupCommand = std::make_unique<GroupCommand>(renderer);
        _groupRenderer = renderer;
    }
    _groupCommand->init(_globalZOrder);
    renderer->addCommand(_groupCommand.get());
    renderer->pushGroup(_groupCommand->getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();
    auto visitChild = [&](Node* child) { child->visit(renderer, _modelViewTransform, flags); };
    detail::visitInDrawOrder(_children, visitChild, [&] {
        detail::visitInDrawOrder(_protectedChildren, visitChild, [&] {
            if (isVisitableByVisitingCamera()) {
                draw(renderer, _modelViewTransform, flags);
            }
        });
    });

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    director->popModelViewMatrix();
}

void Layout::onBeforeVisitStencil() {
    ++s_layer;
    // One stencil bit per nesting level: a layout nested deeper than the bits can hold draws without
    // its own clip (the enclosing ones still apply), and its shape must not reach the colour buffer.
    _stencilSkipped = s_layer >= usableStencilBits();
    if (_stencilSkipped) {
        static bool logged = false;
        if (!logged) {
            log("Layout: stencil layouts nested deeper than the stencil buffer's bits draw unclipped");
            logged = true;
        }
        GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        std::copy(colorMask, colorMask + 4, _savedColorMask);
        GLboolean depthWriteMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
        _currentDepthWriteMask = depthWriteMask == GL_TRUE;
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        return;
    }

    const GLuint maskLayer = 1u << s_layer;
    const GLuint maskLayerBelow = maskLayer - 1;
    _mask_layer_le = maskLayer | maskLayerBelow;

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_STENCIL_REF, &value);
    _currentStencilRef = value;
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<std::uint32_t>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<std::uint32_t>(value);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(maskLayer);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    _currentDepthWriteMask = depthWriteMask == GL_TRUE;
    glDepthMask(GL_FALSE);

    // Clear this layer's bit everywhere, then let the shape drawn next set it.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::onAfterDrawStencil() {
    glDepthMask(_currentDepthWriteMask ? GL_TRUE : GL_FALSE);
    if (_stencilSkipped) {
        glColorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        return;
    }
    // Only pixels inside this shape and every enclosing stencil shape pass.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_mask_layer_le), _mask_layer_le);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil() {
    if (!_stencilSkipped) {
        glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
        glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
        glStencilMask(_currentStencilWriteMask);
        if (!_currentStencilEnabled) {
            glDisable(GL_STENCIL_TEST);
        }
    }
    --s_layer;
}

void Layout::drawFullScreenQuadClearStencil() {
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
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    GL::bindArrayBuffer(0);
    static const float vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, vertices);
    GL::drawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// ---- Scissor ----

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = Director::getInstance()->getOpenGLView();
    _savedScissorEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (_savedScissorEnabled && view) {
        _savedScissorRect = view->getScissorRect();
    }
    const Rect& clip = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    if (view) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    // An enclosing scissor layout keeps clipping what it draws after this one.
    if (_savedScissorEnabled) {
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            view->setScissorInPoints(_savedScissorRect.origin.x, _savedScissorRect.origin.y,
                                     _savedScissorRect.size.width, _savedScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

const Rect& Layout::getClippingRect() {
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    _clippingParent = nullptr;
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
        rect.size.width = std::max(0.0f, rect.size.width);
        rect.size.height = std::max(0.0f, rect.size.height);
    }
    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

} // namespace gale::ui
