// SpriteScenes - scene builders shared by the sprite tests and the sprite benchmark: a director with
// a headless GL view of a given size, a texture made from a colour table, and a grid of sprites of
// one texture (self-rendered or under a batch node). Header only: it needs the scene library.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Types.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Director.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "support/DirectorTestHook.h"
#include "support/SceneServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gale::test {

/// A plain node to group children under.
class GroupNode : public Node {
public:
    static Node* create() {
        auto* node = new GroupNode();
        node->init();
        node->autorelease();
        return node;
    }
};

/// Makes the director's GL view of `size` points on the current context.
inline Director* startDirectorWithGLView(const Size& size) {
    GL::invalidateStateCache();
    Director* director = makeDirector();
    Configuration::getInstance()->gatherGPUInfo();
    DirectorTestHook::attachGLView(director, size);
    return director;
}

/// Ends and purges the director with the context still current, and drops the caches it leaves.
inline void purgeDirector() {
    if (Director* director = Service<Director>::get()) { // unless the test purged it already
        director->end();
        director->mainLoop();
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    SpriteFrameCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    Configuration::destroyInstance();
}

/// A texture of `width` x `height` RGBA pixels, cached by the director's texture cache under `key`.
inline Texture2D* textureFromPixels(const std::string& key, int width, int height,
                                    const std::vector<std::uint8_t>& rgba) {
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(rgba.data(), static_cast<std::int64_t>(rgba.size()), width, height, 8, true)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    }
    image->release();
    return texture;
}

/// `count` sprites of `rect` of the texture laid out in rows across `area`, each given the next frame
/// of a simple pattern of placements; under a batch node of the texture when `batched`. Returns the
/// parent they were added to (owned by the caller's tree once added).
inline Node* addSpriteGrid(Node* root, Texture2D* texture, const Rect& rect, int count, const Size& area,
                           bool batched) {
    Node* parent = batched ? static_cast<Node*>(SpriteBatchNode::createWithTexture(texture, count))
                           : GroupNode::create();
    root->addChild(parent);
    const int columns = 100;
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture, rect);
        const float x = area.width * static_cast<float>(i % columns) / columns;
        const float y = area.height * static_cast<float>((i / columns) % columns) / columns;
        sprite->setPosition(x, y);
        parent->addChild(sprite);
    }
    return parent;
}

/// Sprites of tests/fixtures/sprites/quadrants.png (red, green / blue, yellow) placed, flipped, turned, faded, tinted,
/// cut, nested above and below their parent, hidden, and off screen.
inline void buildQuadrantScene(Node* parent, Texture2D* texture) {
    auto place = [&](Sprite* s, float x, float y, Node* to) {
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        to->addChild(s);
        return s;
    };
    place(Sprite::createWithTexture(texture), 0, 0, parent);
    place(Sprite::createWithTexture(texture), 16, 0, parent)->setFlippedX(true);
    place(Sprite::createWithTexture(texture), 32, 0, parent)->setFlippedY(true);
    Sprite* turned = Sprite::createWithTexture(texture);
    turned->setPosition(56, 8);
    turned->setRotation(90);
    parent->addChild(turned);
    place(Sprite::createWithTexture(texture), 0, 16, parent)->setOpacity(128);
    place(Sprite::createWithTexture(texture), 16, 16, parent)->setColor(Color3B(128, 128, 128));
    place(Sprite::createWithTexture(texture, Rect(8, 0, 8, 8)), 32, 16, parent); // green quadrant

    Sprite* blue = place(Sprite::createWithTexture(texture, Rect(0, 8, 8, 8)), 48, 16, parent);
    place(Sprite::createWithTexture(texture, Rect(8, 8, 8, 8)), 4, 4, blue)->setLocalZOrder(-1);
    Sprite* above = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
    above->setAnchorPoint(Vec2(0, 0));
    above->setPosition(-4, 4);
    blue->addChild(above, 1);

    Sprite* hidden = place(Sprite::createWithTexture(texture), 0, 32, parent);
    place(Sprite::createWithTexture(texture), 0, 0, hidden);
    hidden->setVisible(false);
    place(Sprite::createWithTexture(texture), 200, 200, parent); // outside the window
}

} // namespace gale::test
