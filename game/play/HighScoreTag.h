// HighScoreTag - the marker of the best distance, scrolling past the figure. A stand-in until the
// marker lands: it never passes.
#pragma once

#include "scene/Node.h"

#include <new>

class HighScoreTag : public gale::Node {
public:
    static HighScoreTag* create() {
        auto* tag = new (std::nothrow) HighScoreTag();
        if (tag == nullptr || !tag->init()) {
            delete tag;
            return nullptr;
        }
        tag->autorelease();
        return tag;
    }
    /// Called by the game once per frame.
    void update(float) override {}
    /// The marker has scrolled out of sight; the game then removes it.
    bool hasPassed() const { return _passed; }
    void setPassed(bool passed) { _passed = passed; }

private:
    bool _passed = false;
};
