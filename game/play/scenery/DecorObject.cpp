/*
 * Builds and moves the scenery pieces that have no animation. Each create ends in finishCreate,
 * which inits the sprite from a named frame; begin() and reset() then draw the piece's x and drift
 * from the host's random source. Every frame, update() adds the drift to x and the figure's scroll
 * to y, so pieces rise until the manager pools them. A speed line instead rises 300 units per
 * second faster than the scroll and never drifts sideways.
 */
#include "play/scenery/DecorObject.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameRandom.h"

#include <iterator>

namespace {

// Deep space is drawn at this scale, and getHeight multiplies by it too, so the spacing uses the
// drawn height and not the frame's.
constexpr float kDeepSpaceScale = 2.0f;
// Where the three deep-space backdrops stand, by type 41..43.
constexpr float kDeepSpaceX[] = {400, 389, 608};

// The pictures of the types without a class of their own, by type.
const char* staticFrame(int type) {
    // Indexed by type - kDecorIsland1, so entry 0 is type 7, and null marks types drawn by other
    // classes. For example, type 22 gives index 15 (p_1.png), and type 15 gives index 8 (null).
    static constexpr const char* kFrames[] = {
        "island_day_1.png", "island_day_2.png", "island_day_3.png", "island_day_4.png", "island_day_5.png",
        "island_day_6.png", "island_day_7.png", "island_day_8.png", // 7-14
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 15-21: classes of their own
        "p_1.png", "p_2.png", // 22-23
        "shadow_1.png", "shadow_2.png", "shadow_3.png", "shadow_4.png", "shadow_5.png", "shadow_6.png",
        "shadow_7.png", "shadow_8.png", "shadow_9.png", "shadow_10.png", // 24-33
        "greenland_1.png", "greenland_2.png", // 34-35
        "plant_1.png", "plant_2.png", "plant_3.png", "plant_4.png", "plant_5.png", // 36-40
        "deep_1.png", "deep_2.png", "deep_3.png", // 41-43
        nullptr, nullptr, nullptr, nullptr, nullptr, // 44-48: planets
        "small_1.png", "small_2.png", "small_3.png", "small_4.png", "small_5.png", // 49-53
        "planet_1.png", "planet_2.png", // 54-55
    };
    const int index = type - kDecorIsland1;
    // Types below 7 or above 55 fall outside the 49 entries and give null. That makes hasPicture
    // false and initWithFrame fail; type 3, for example, gives index -4.
    return index >= 0 && index < static_cast<int>(std::size(kFrames)) ? kFrames[index] : nullptr;
}

} // namespace

bool DecorObject::initWithFrame(kDecorObjectType type, const char* frameName) {
    // A null frame fails here before any sprite init, so a type without a picture yields no piece
    // and create returns null.
    if (frameName == nullptr || !initWithSpriteFrameName(frameName)) {
        return false;
    }
    _decorType = type;
    return true;
}

float DecorObject::getHeight() const { return getContentSize().height; }

float DecorObject::scrollSpeed() const {
    const Strell* strell = _host.getStrell();
    if (strell == nullptr) {
        return 0;
    }
    const int state = strell->getState();
    // Pieces move only while the state lies between WALKING and JUMPING in Strell's order. A speed
    // of 200 and a drop speed of 50 give 150 units per second upward; a missing figure gives 0.
    return state >= Strell::WALKING && state <= Strell::JUMPING ? strell->getSpeed() - strell->getDropSpeed() : 0;
}

GameRandom& DecorObject::random() const { return _host.getRandom(); }

void DecorObject::update(float dt) {
    // Both deltas scale by dt, and a positive scroll raises y each frame, which is how pieces
    // reach the top and get pooled.
    setPosition(getPositionX() + _speedX * dt, getPositionY() + scrollSpeed() * dt);
}

Cloud* Cloud::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Cloud(host), [type](Cloud* cloud) { return cloud->initWithType(type); }, placed);
}

bool Cloud::initWithType(kDecorObjectType type) {
    static constexpr const char* kFrames[] = {"cloud_1.png", "cloud_2.png", "cloud_3.png", "cloud_4.png"};
    // The range test comes first, so kFrames is only indexed for types 3..6; type 5, for example,
    // takes cloud_3.png.
    if (type < kDecorCloud1 || type > kDecorCloud4 || !initWithFrame(type, kFrames[type - kDecorCloud1])) {
        return false;
    }
    return true;
}

void Cloud::reset() {
    // Two draws happen in this order, x and then drift. With rand() % 100 in 0..99 the drift spans
    // -50..49, so 80 gives 30.
    setPositionX(static_cast<float>(random().rand() % 800));
    _speedX = static_cast<float>(random().rand() % 100 - 50);
}

bool StaticDecorObject::hasPicture(kDecorObjectType type) { return staticFrame(type) != nullptr; }

StaticDecorObject* StaticDecorObject::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) StaticDecorObject(host),
                        [type](StaticDecorObject* piece) { return piece->initWithType(type); }, placed);
}

bool StaticDecorObject::initWithType(kDecorObjectType type) {
    if (!initWithFrame(type, staticFrame(type))) {
        return false;
    }
    if (DecorTable::isDeepSpace(type)) {
        setScale(kDeepSpaceScale);
    }
    return true;
}

float StaticDecorObject::getHeight() const {
    return DecorTable::isDeepSpace(_decorType) ? getContentSize().height * kDeepSpaceScale : getContentSize().height;
}

void StaticDecorObject::reset() {
    // Deep space draws no random numbers. Its x comes from kDeepSpaceX by type, so type 42 takes
    // the second entry.
    if (DecorTable::isDeepSpace(_decorType)) {
        setPositionX(kDeepSpaceX[_decorType - kDecorDeep1]);
        return;
    }
    // Beside the rope on the left, or mirrored to the right half the time.
    const int x = random().rand() % 300;
    // Two draws happen: x in 0..299, then a parity. An even parity mirrors x, so x = 120 stands at
    // 680; an odd one leaves it at 120.
    setPositionX(static_cast<float>(random().rand() % 2 == 0 ? 800 - x : x));
}

SeaRipple* SeaRipple::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) SeaRipple(host),
                        [type](SeaRipple* ripple) { return ripple->initWithType(type); }, placed);
}

bool SeaRipple::initWithType(kDecorObjectType type) {
    if (type < kDecorRipple1 || type > kDecorRipple2 ||
        !initWithFrame(type, type == kDecorRipple1 ? "sea_day_ripple_1.png" : "sea_day_ripple_2.png")) {
        return false;
    }
    return true;
}

void SeaRipple::reset() {
    setPositionX(static_cast<float>(random().rand() % 800));
    // Drift spans -19..20, from 20 minus a draw in 0..39.
    _speedX = static_cast<float>(20 - random().rand() % 40);
}

SpeedLine* SpeedLine::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) SpeedLine(host), [](SpeedLine* line) { return line->init(); }, placed);
}

bool SpeedLine::init() {
    if (!initWithFrame(kDecorSpeedLine, "speedline.png")) {
        return false;
    }
    return true;
}

// x lands in 40..759, and y is left to the caller. _speedX stays 0 and is unused, because update
// below ignores it.
void SpeedLine::reset() { setPositionX(static_cast<float>(random().rand() % 720 + 40)); }

// Overrides the base to add kOwnSpeed to the scroll. At a scroll of 150 a line rises 450 units per
// second, and at a scroll of 0 it still rises 300.
void SpeedLine::update(float dt) { setPositionY(getPositionY() + (scrollSpeed() + kOwnSpeed) * dt); }
