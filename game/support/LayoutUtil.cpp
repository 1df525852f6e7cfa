/*
 * Answers layout questions from the director's visible origin and visible size, read at each call,
 * and computes a node's extent from its content size and scale.
 */
#include "support/LayoutUtil.h"

#include "scene/Director.h"
#include "scene/Node.h"

#include <cmath>

namespace LayoutUtil {

gale::Vec2 visibleCenter() {
    const gale::Director* director = gale::Director::getInstance();
    const gale::Vec2 origin = director->getVisibleOrigin();
    const gale::Size size = director->getVisibleSize();
    // The centre is offset by the visible origin. For example, origin (0, 40) with size 800x1200
    // gives (400, 640).
    return gale::Vec2(origin.x + size.width * 0.5f, origin.y + size.height * 0.5f);
}

gale::Vec2 halfSizeOf(const gale::Node* node) {
    const gale::Size& size = node->getContentSize();
    return gale::Vec2(size.width * 0.5f, size.height * 0.5f);
}

float visibleRight() {
    const gale::Director* director = gale::Director::getInstance();
    return director->getVisibleOrigin().x + director->getVisibleSize().width;
}

float visibleTop() {
    const gale::Director* director = gale::Director::getInstance();
    return director->getVisibleOrigin().y + director->getVisibleSize().height;
}

float visibleHeight() { return gale::Director::getInstance()->getVisibleSize().height; }

float bottomOf(const gale::Node* node) {
    // This assumes a centred anchor. For example, y 300 with height 100 and scaleY 2 gives 200.
    return node->getPositionY() - node->getContentSize().height * 0.5f * node->getScaleY();
}

gale::Size designSizeForFrame(const gale::Size& frame) {
    // Rejecting zero, negative and non-finite sizes keeps the aspect-ratio division defined. A
    // 1080x1920 frame gives 800 x about 1422.2.
    const bool usable = frame.width > 0 && frame.height > 0 && std::isfinite(frame.width) && std::isfinite(frame.height);
    return usable ? gale::Size(kDesignWidth, kDesignWidth * frame.height / frame.width) : gale::Size(0, 0);
}

bool isSmallScreen() { return isSmallScreenHeight(visibleHeight()); }

} // namespace LayoutUtil
