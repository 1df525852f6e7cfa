/*
 * Builds a dark, full-window layer with a caption and a "Close" label, and adds it over the
 * running scene through addOverRunningScene at a z order above every other screen. Its touch
 * listener swallows every touch, and a tap ends in close(), which takes the layer off its parent
 * and then calls the stored closer at most once.
 */
#include "app/linux/AdStandInLayer.h"

#include "app/linux/OverRunningScene.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"

using namespace gale;

namespace {
constexpr int kAdZ = 10000; // over every screen of the game
}

AdStandInLayer* AdStandInLayer::show(bool rewarded, std::function<void()> closed) {
    return addOverRunningScene<AdStandInLayer>(kAdZ, [&](AdStandInLayer& layer) {
        // The closer is stored before init runs, so it is already in place when the touch listener
        // can first fire.
        layer._closed = std::move(closed);
        return layer.initWithKind(rewarded);
    });
}

bool AdStandInLayer::initWithKind(bool rewarded) {
    const Size size = Director::getInstance()->getWinSize();
    if (!LayerColor::initWithColor(Color4B(20, 20, 28, 235), size.width, size.height)) {
        return false;
    }
    if (Label* caption = Label::createWithSystemFont(rewarded ? "Advertisement (video)" : "Advertisement", "", 48)) {
        caption->setPosition(size.width / 2, size.height / 2);
        addChild(caption);
    }
    if (Label* close = Label::createWithSystemFont("Close", "", 36)) {
        close->setPosition(size.width - 90, size.height - 60);
        addChild(close);
    }
    auto* touches = EventListenerTouchOneByOne::create();
    if (touches != nullptr) {
        touches->setSwallowTouches(true);
        // Claiming each touch here is what makes the listener receive onTouchEnded for it.
        touches->onTouchBegan = [](Touch*, Event*) { return true; };
        touches->onTouchEnded = [this](Touch*, Event*) { close(); };
        addEventListenerForNode(touches); // filed once the layer is in a tree
    }
    return true;
}

void AdStandInLayer::close() {
    // Moving the closer out and clearing it first means a second tap, or a closer that calls
    // close() again, finds nothing to call.
    std::function<void()> closed = std::move(_closed);
    _closed = nullptr;
    retain(); // the closer may run while the layer leaves its parent
    removeFromParentAndCleanup(true);
    if (closed) {
        closed();
    }
    // Balances the retain above, once the closer has run.
    release();
}
