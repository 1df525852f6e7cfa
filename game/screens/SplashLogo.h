// SplashLogo - the game's title in two halves that meet at the centre line, with five flapping flags.
// It lives on the curtain (AutoSplashLayer) and parts when a run starts. Loads its own title sheet
// (the small one on a short screen). Scene graph and the game's layout helpers only.
#pragma once

#include "support/ScreenSheets.h"

#include "scene/Node.h"

namespace gale {
class Sprite;
}

class SplashLogo : public gale::Node {
public:
    /// Null when the node cannot be initialised.
    static SplashLogo* create();
    /// The title's sheet on a small screen or not.
    static const char* sheetFor(bool smallScreen) { return ScreenSheets::titleSheet(smallScreen); }

    bool init() override;
    /// The world y of the title's bottom edge (the halves taken as anchored at their centres).
    float getBottomY() const;
    /// The halves move apart in 0.2 s and the title then removes itself.
    void slideOut();
    /// One flag looping its three frames after a random start delay of 0.1 to 0.5 s; not attached.
    /// Null when the flag frame is missing.
    static gale::Sprite* createFlag();

    gale::Sprite* getLeftHalf() const { return _leftHalf; }
    gale::Sprite* getRightHalf() const { return _rightHalf; }

protected:
    SplashLogo() = default;

private:
    gale::Sprite* _leftHalf = nullptr;  // not retained: a child
    gale::Sprite* _rightHalf = nullptr; // not retained: a child
};
