/*
 * Draws points, lines and polylines immediately through GL, outside the render queues, using one
 * program held in a function-local State. Every drawing call goes through prepare. It fetches the
 * position-and-uniform-colour program on first use, binds it with the renderer's model-view and
 * pass (or the identity when no renderer is set) and sets the current colour. It then unbinds the
 * array buffer so vertex pointers read client memory. After drawing, count adds one batch and the
 * vertex count to the renderer's statistics. setRenderer must come before drawing for the pass and
 * counts to apply, and free drops the program so the next call fetches it again.
 */
#include "scene/draw/DrawPrimitives.h"

#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLDraw.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

namespace gale::DrawPrimitives {

namespace {

// Shared drawing state, made on the first call of state(). initialized guards the one-time lookup
// of the program and its two uniform locations.
struct State {
    bool initialized = false;
    RefPtr<GLProgram> program;
    std::int32_t colorLocation = -1;
    std::int32_t pointSizeLocation = -1;
    // Stored already multiplied by contentScale, so a later setRenderer with another scale does
    // not change a size set earlier.
    float pointSize = 1.0f;
    Renderer* renderer = nullptr; // borrowed, set by the caller that draws
    float contentScale = 1.0f;
    Color4F color = Color4F::WHITE;
};

State& state() {
    static State s;
    return s;
}

Renderer* contextRenderer() { return state().renderer; }

/// Uses the program with the pass's model-view, the colour set, attribute 0 alone enabled.
GLProgram* prepare() {
    State& s = state();
    if (!s.initialized) {
        s.program = GLProgramCache::getInstance()->getGLProgram(kShaderPositionUColor);
        if (!s.program) {
            return nullptr;
        }
        s.colorLocation = s.program->getUniformLocationForName("u_color");
        s.pointSizeLocation = s.program->getUniformLocationForName("u_pointSize");
        s.initialized = true;
    }
    // Only the position attribute is enabled: every primitive here has just x,y per vertex, and
    // the colour is a uniform.
    GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION);
    s.program->use();
    // The vertices are in the pass's current model-view space, drawn in the renderer's pass.
    const Renderer* renderer = contextRenderer();
    s.program->setUniformsForBuiltins(renderer ? renderer->getVisitState().getModelViewMatrix() : Mat4::IDENTITY,
                                      renderer ? renderer->getRenderPass() : RenderPass::none());
    s.program->setUniformLocationWith4fv(s.colorLocation, &s.color.r, 1);
    // With no array buffer bound, the pointers later given to vertexAttribPointer are client
    // addresses: the local arrays and the caller's points.
    GL::bindArrayBuffer(0);
    return s.program.get();
}

void count(int vertices) {
    if (Renderer* renderer = contextRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

} // namespace

void free() {
    State& s = state();
    s.program.reset();
    // Cleared so the next prepare looks up the program and its uniform locations again.
    s.initialized = false;
    s.renderer = nullptr;
}

void setRenderer(Renderer* renderer, float contentScaleFactor) {
    state().renderer = renderer;
    state().contentScale = contentScaleFactor;
}

void setDrawColor4B(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setDrawColor4F(float r, float g, float b, float a) { state().color = Color4F(r, g, b, a); }

void setPointSize(float pointSize) {
    // Example: setPointSize(2) after setRenderer(r, 2) draws points 4 pixels wide. The scale used
    // is the one set last before this call.
    state().pointSize = pointSize * state().contentScale;
}

void drawPoint(const Vec2& point) {
    GLProgram* program = prepare();
    if (!program) {
        return;
    }
    // The point size uniform is set only for points; lines and polylines leave it as it was.
    program->setUniformLocationWith1f(state().pointSizeLocation, state().pointSize);
    // The local array outlives drawArrays, which reads it during the call.
    const float xy[2] = {point.x, point.y};
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, xy);
    GL::drawArrays(GL_POINTS, 0, 1);
    count(1);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    if (!prepare()) {
        return;
    }
    const float xy[4] = {origin.x, origin.y, destination.x, destination.y};
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, xy);
    GL::drawArrays(GL_LINES, 0, 2);
    count(2);
}

void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon) {
    if (!points || numberOfPoints < 2 || !prepare()) {
        return;
    }
    // points is read as packed x,y floats, so Vec2 must be exactly two floats with no padding.
    static_assert(sizeof(Vec2) == 2 * sizeof(float));
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, points);
    // Example: 4 points draw 4 segments as a loop or 3 as a strip. A count of 1 was refused above.
    GL::drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<int>(numberOfPoints));
    count(static_cast<int>(numberOfPoints));
}

} // namespace gale::DrawPrimitives
