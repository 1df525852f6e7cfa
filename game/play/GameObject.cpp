/*
 * Shared behaviour of rope objects, all worked out from the host's figure. It places an object on
 * the course relative to the figure's distance and scrolls it at the figure's speed less its drop
 * speed while the figure moves. It also picks the pole end on the object's side, tests whether the
 * object is above the screen, and plays particle bursts on the host's effect layer.
 */
#include "play/GameObject.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/LayoutUtil.h"

#include "scene/particles/ParticleSystemQuad.h"

namespace {
constexpr int kEffectZ = 100;
}

void GameObject::setCoursePosition(float p) {
    const Strell* strell = _host.getStrell();
    if (strell != nullptr) {
        // A course position lies below the figure by how far it is ahead: a figure at y 600 with
        // distance 1000 puts position 1200 at y 400.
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
    // Moving covers every state from WALKING through JUMPING, following the order of the state
    // constants.
    return state >= Strell::WALKING && state <= Strell::JUMPING;
}

float GameObject::scrollSpeed() const {
    const Strell* strell = _host.getStrell();
    // figureMoves is false without a figure, so the figure is read only when it exists.
    return figureMoves() ? strell->getSpeed() - strell->getDropSpeed() : 0.0f;
}

gale::Vec2 GameObject::nearPoleEnd() const {
    const Strell* strell = _host.getStrell();
    // An object left of the visible centre takes the left pole end; one at or right of the centre
    // takes the right.
    return getPositionX() < LayoutUtil::visibleCenter().x ? strell->getLeftPoleEnd() : strell->getRightPoleEnd();
}

bool GameObject::isAboveScreen() const { return LayoutUtil::bottomOf(this) > LayoutUtil::visibleTop(); }

void GameObject::burst(const char* file, const gale::Vec2& point) {
    gale::Node* layer = _host.getEffectLayer();
    // No effect layer means no burst is made; an unreadable file gives a null system.
    gale::ParticleSystemQuad* particles = layer != nullptr ? gale::ParticleSystemQuad::create(file) : nullptr;
    if (particles == nullptr) {
        return;
    }
    // The system removes itself when it ends, so finished bursts do not pile up on the layer.
    particles->setAutoRemoveOnFinish(true);
    particles->setPosition(point);
    layer->addChild(particles, kEffectZ);
}
