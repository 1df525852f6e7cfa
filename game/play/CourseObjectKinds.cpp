// The one place that knows every kind of rope object: the kinds include their base, and the base's
// factory, defined here, includes the kinds, so the base's own source needs none of them.
#include "play/Box.h"
#include "play/Coin.h"
#include "play/ElectricBall.h"
#include "play/GameObject.h"
#include "play/Wind.h"

GameObject* GameObject::create(kGameObjectType type, RunHost& host, bool placed) {
    switch (type) {
    case kGameObjectWind0:
    case kGameObjectWind1:
    case kGameObjectWind2:
        return Wind::create(type, host, placed);
    case kGameObjectElectricBall:
        return ElectricBall::create(host, placed);
    case kGameObjectRedBox:
    case kGameObjectYellowBox:
        return Box::create(type, host, placed);
    case kGameObjectMovingBox:
        return MovingBox::create(host, placed);
    case kGameObjectCoin:
        return Coin::create(host, placed);
    }
    return nullptr;
}
