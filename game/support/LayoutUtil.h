// LayoutUtil - questions about the visible part of the design area (its centre, right and top edges,
// its height, whether the screen is a short one) and about a node's own extent. Every answer reads the
// director at the moment of the call; without a GL view all of them are 0.
#pragma once

#include "core/Geometry.h"
#include "core/Vec2.h"

namespace gale {
class Node;
}

namespace LayoutUtil {

/// The design width; the design height follows the screen's aspect ratio.
inline constexpr float kDesignWidth = 800.0f;
/// A screen whose visible height is at most this is a small one.
inline constexpr float kSmallScreenHeight = 1200.0f;

gale::Vec2 visibleCenter();
/// The node's local centre: half its content size, unscaled.
gale::Vec2 halfSizeOf(const gale::Node* node);
float visibleRight();
float visibleTop();
float visibleHeight();
/// The node's y minus half its content height times its y scale (the anchor point is not read).
float bottomOf(const gale::Node* node);
/// True when the visible height is at most 1200.
bool isSmallScreen();
/// The design size for a frame of `frame` pixels: 800 wide, as high as the aspect ratio makes it.
/// A zero size when the frame has no finite positive width and height.
gale::Size designSizeForFrame(const gale::Size& frame);
/// The small-screen test for a given height.
inline bool isSmallScreenHeight(float height) { return height <= kSmallScreenHeight; }

} // namespace LayoutUtil
