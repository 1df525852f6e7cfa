// ViewOverlay - pictures laid over the scene the way platform views lie over the game view: a frame in
// the GL view's points (origin top left) mapped to the scene's coordinates, and a sprite drawn in the
// director's last pass, after the scene and the statistics.
#pragma once

#include "core/Geometry.h"
#include "core/Vec2.h"

#include <string>

namespace gale {

class Sprite;

namespace views {

/// The frame in the scene's coordinates (origin bottom left); the whole window when `fullscreen`.
/// A zero rectangle when there is no GL view.
Rect sceneRectForViewFrame(const Rect& frame, bool fullscreen);
/// A point of the scene's coordinates in frame-buffer pixels from the view's top-left corner.
Vec2 scenePointToViewPixels(const Vec2& point);
/// Points to frame-buffer pixels (1 without a GL view).
float viewPixelsPerPoint();
/// Draws the sprite over everything drawn this frame.
void drawOverlay(Sprite* sprite);
/// The folder of the running program ("" when it cannot be read): modules are looked up beside it.
std::string programFolder();

} // namespace views
} // namespace gale
