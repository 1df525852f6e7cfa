// HelpTipsLayer - the tutorial's tip board: a board that slides up from below the screen carrying one
// tip text and, where the tip asks for a tap, pulsing hands on the halves to tap; it slides away again
// when the tip is done. One tip at a time. Added to the game over everything else of the run.
#pragma once

#include "scene/layers/Layer.h"

#include <string>

namespace gale {
class Sprite;
}

class HelpTipsLayer : public gale::Layer {
public:
    /// Autoreleased; null when the layer cannot be made. A missing board picture is logged by the
    /// texture loader and leaves the layer without a board (tips are then not drawn).
    static HelpTipsLayer* create();

    bool init() override;
    /// Shows the text `textId` of the text table, with a hand on the left and/or right half. Ignored
    /// while a tip is up; while the board slides away, the new tip replaces it at once.
    void showTip(int textId, bool leftHand, bool rightHand);
    /// Slides the board away; false (nothing done) when it is already on its way.
    bool hideTip();

    bool isShown() const { return _shown; }
    bool isHiding() const { return _hiding; }
    /// Null when the board picture could not be loaded.
    gale::Sprite* getBoard() const { return _board; }
    gale::Sprite* getLeftHand() const { return _leftHand; }
    gale::Sprite* getRightHand() const { return _rightHand; }

protected:
    HelpTipsLayer() = default;
    ~HelpTipsLayer() override = default;

private:
    void setText(const std::string& text);
    /// A pulsing hand at `point` (the layer's space) on the board.
    gale::Sprite* createHand(const gale::Vec2& point);
    void onHidden();

    // Children (the hands of the board); the scene graph keeps them. A hand is null when absent.
    gale::Sprite* _board = nullptr;
    gale::Sprite* _leftHand = nullptr;
    gale::Sprite* _rightHand = nullptr;
    bool _shown = false;
    bool _hiding = false;
};
