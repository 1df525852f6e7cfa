#include "play/GameObject.h"

#include "play/Box.h"
#include "play/Coin.h"
#include "play/ElectricBall.h"
#include "play/RunHost.h"
#include "play/Strell.h"
#include "play/Wind.h"
#include "support/LayoutUtil.h"

#include "scene/particles/ParticleSystemQuad.h"

namespace {
constexpr int kEffectZ = 100;
}

GameObject* GameObject::create(kGameObjectType type, RunHost& host) {
    switch (type) {
    case kGameObjectWind0:
    case kGameObjectWind1:
    case kGameObjectWind2:
        return Wind::create(type, host);
    case kGameObjectElectricBall:
        return ElectricBall::create(host);
    case kGameObjectRedBox:
    case kGameObjectYellowBox:
        return Box::create(type, host);
    case kGameObjectMovingBox:
        return MovingBox::create(host);
    case kGameObjectCoin:
        return Coin::create(host);
    }
    return nullptr;
}

void GameObject::setCoursePosition(float p) {
    const Strell* strell = _host.getStrell();
    if (strell != nullptr) {
        setPositionY(strell->getPositionY() - (p - strell->getDistance()));
    }
}

void GameObject::setSide(bool) {}

bool GameObject::figureMoves() const {
    const Strell* strell = _host.getStrell();
    if (strell == nullptr) {
        return false;
    }
    const int state = strell->getState();
    return state >= Strell::WALKING && state <= Strell::JUMPING;
}

float GameObject::scrollSpeed() const {
    const Strell* strell = _host.getStrell();
    return figureMoves() ? strell->getSpeed() - strell->getDropSpeed() : 0.0f;
}

gale::Vec2 GameObject::nearPoleEnd() const {
    const Strell* strell = _host.getStrell();
    return getPositionX() < LayoutUtil::visibleCenter().x ? strell->getLeftPoleEnd() : strell->getRightPoleEnd();
}

bool GameObject::isAboveScreen() const { return LayoutUtil::bottomOf(this) > LayoutUtil::visibleTop(); }

void GameObject::burst(const char* file, const gale::Vec2& point) {
    gale::Node* layer = _host.getEffectLayer();
    gale::ParticleSystemQuad* particles = layer != nullptr ? gale::ParticleSystemQuad::create(file) : nullptr;
    if (particles == nullptr) {
        return;
    }
    particles->setAutoRemoveOnFinish(true);
    particles->setPosition(point);
    layer->addChild(particles, kEffectZ);
}
