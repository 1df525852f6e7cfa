// The one place that knows every kind of scenery piece: the kinds include their base, and the base's
// factory, defined here, includes the kinds, so the base's own source needs none of them.
#include "play/scenery/DecorObject.h"
#include "play/scenery/SeaCraft.h"
#include "play/scenery/SpaceDecor.h"

DecorObject* DecorObject::create(kDecorObjectType type, RunHost& host) {
    switch (type) {
    case kDecorCloud1:
    case kDecorCloud2:
    case kDecorCloud3:
    case kDecorCloud4:
        return Cloud::create(type, host);
    case kDecorWhale:
        return Whale::create(host);
    case kDecorRipple1:
    case kDecorRipple2:
        return SeaRipple::create(type, host);
    case kDecorBoat:
        return Boat::create(host);
    case kDecorShip:
        return Ship::create(host);
    case kDecorVikingShip:
        return VikingShip::create(host);
    case kDecorPirateShip:
        return PirateShip::create(host);
    case kDecorRocketR:
    case kDecorRocketZ:
        return Rocket::create(type, host);
    case kDecorMeteor1:
    case kDecorMeteor2:
        return Meteor::create(type, host);
    case kDecorSpeedLine:
        return SpeedLine::create(host);
    default:
        break;
    }
    if (DecorTable::isBigPlanet(type)) {
        return Planet::create(type, host);
    }
    if (StaticDecorObject::hasPicture(type)) {
        return StaticDecorObject::create(type, host);
    }
    return nullptr;
}
