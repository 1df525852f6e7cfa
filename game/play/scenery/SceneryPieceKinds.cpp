// The one place that knows every kind of scenery piece: the kinds include their base, and the base's
// factory, defined here, includes the kinds, so the base's own source needs none of them.
#include "play/scenery/DecorObject.h"
#include "play/scenery/SeaCraft.h"
#include "play/scenery/SpaceDecor.h"

DecorObject* DecorObject::create(kDecorObjectType type, RunHost& host, bool placed) {
    switch (type) {
    case kDecorCloud1:
    case kDecorCloud2:
    case kDecorCloud3:
    case kDecorCloud4:
        return Cloud::create(type, host, placed);
    case kDecorWhale:
        return Whale::create(host, placed);
    case kDecorRipple1:
    case kDecorRipple2:
        return SeaRipple::create(type, host, placed);
    case kDecorBoat:
        return Boat::create(host, placed);
    case kDecorShip:
        return Ship::create(host, placed);
    case kDecorVikingShip:
        return VikingShip::create(host, placed);
    case kDecorPirateShip:
        return PirateShip::create(host, placed);
    case kDecorRocketR:
    case kDecorRocketZ:
        return Rocket::create(type, host, placed);
    case kDecorMeteor1:
    case kDecorMeteor2:
        return Meteor::create(type, host, placed);
    case kDecorSpeedLine:
        return SpeedLine::create(host, placed);
    default:
        break;
    }
    if (DecorTable::isBigPlanet(type)) {
        return Planet::create(type, host, placed);
    }
    if (StaticDecorObject::hasPicture(type)) {
        return StaticDecorObject::create(type, host, placed);
    }
    return nullptr;
}
