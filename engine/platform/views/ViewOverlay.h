// ViewOverlay - pictures laid over the scene the way platform views lie over the game view: a frame in
// the GL view's points (origin top left) mapped to the scene's coordinates, and a sprite drawn in the
// director's last pass, after the scene and the statistics; and the modules those views open on first use.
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
/// Opens a module of the platform views on first use: `fileName` in the library folder beside the
/// program ("<program folder>/../lib/gale/"), else `buildPath`. Answers what its exported function
/// `entrySymbol` returns when `accepts` takes it; the module then stays loaded. Null otherwise, with
/// each path's reason appended to `errors`.
const void* openModule(const std::string& fileName, const std::string& buildPath, const char* entrySymbol,
                       bool (*accepts)(const void* entry), std::string* errors);

} // namespace views
} // namespace gale
