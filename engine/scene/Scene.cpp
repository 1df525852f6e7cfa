#include "scene/Scene.h"

#include "scene/Director.h"

#include <new>

namespace gale {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The default camera is created and added here, and the projection-changed listener that
    // re-initialises it is registered, once cameras and the event dispatcher exist.
}

// The projection listener is removed here through the scene's own event dispatcher, once it exists.
Scene::~Scene() = default;

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

void Scene::render(Renderer* renderer) {
    const Mat4& transform = getNodeToParentTransform();
    // With cameras, the tree is visited once per visible camera here, the default camera last, each
    // with its view-projection on the projection stack. Until then the one view is the director's.
    visit(renderer, transform, 0);
}

} // namespace gale
