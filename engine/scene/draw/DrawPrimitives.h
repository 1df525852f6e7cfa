// DrawPrimitives - immediate drawing of points, lines and polylines in the current model-view space,
// outside the render queues, with one shared program, a current colour and a point size. Meant for
// debug drawing from inside a custom command. Main thread only; the program is fetched on first use
// and let go by `free` (the director's reset).
#pragma once

#include "core/Vec2.h"

#include <cstdint>

namespace gale {
class Renderer;
}

namespace gale::DrawPrimitives {

/// Lets the shared program go (the next drawing call fetches it again) and forgets the renderer.
void free();
/// What the primitives draw for: the renderer whose pass and model-view they draw in and whose
/// statistics count them (borrowed; null: the identity and no count), and the content scale their
/// point size is in. None until set: the caller that draws (a node's draw) sets its own.
void setRenderer(Renderer* renderer, float contentScaleFactor);
/// The colour of what is drawn next, each channel / 255.
void setDrawColor4B(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
void setDrawColor4F(float r, float g, float b, float a);
/// Points are drawn `pointSize` x the content scale factor pixels wide.
void setPointSize(float pointSize);

void drawPoint(const Vec2& point);
void drawLine(const Vec2& origin, const Vec2& destination);
/// A closed polygon draws `numberOfPoints` segments, an open one one fewer. Nothing for a null array
/// or fewer than 2 points.
void drawPoly(const Vec2* points, unsigned int numberOfPoints, bool closePolygon);

} // namespace gale::DrawPrimitives
