// DialogParts - what the dialogs and the about screen build their buttons from: a sprite button of two
// cached frames, a caption of the text table on a node, and the click. Free functions over the scene
// graph and the game's services; main thread only.
#pragma once

#include "core/Vec2.h"
#include "scene/menu/MenuItem.h"

#include <string>

namespace gale {
class Label;
class Node;
} // namespace gale

namespace DialogParts {

/// A sprite button showing the cached frame `normal`, and `pressed` while held; null (logged) when a
/// frame is not cached.
gale::MenuItemSprite* createFrameButton(const std::string& normal, const std::string& pressed,
                                        const gale::geMenuCallback& callback);
/// The text of `id` in the current language; "" without a text table.
std::string text(int id);
/// A caption (`GameUtil::createLabel`) of text `id` added to `parent` at `position`; null when the
/// label cannot be made.
gale::Label* addCaption(gale::Node* parent, int id, float size, const gale::Vec2& position);
/// Effect 0, the button click (silent while sound is off).
void playClick();

} // namespace DialogParts
