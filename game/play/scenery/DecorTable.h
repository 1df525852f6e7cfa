// DecorTable - the scenery's rules without nodes: the decor types, which of them each map theme draws
// from, the choice of the next type (never two big planets in a row) and the walked distance between
// two pieces. Every draw comes from the random source it is handed. Depends on core only.
#pragma once

class GameRandom;

/// A kind of scenery piece; each value has its class and picture (see DecorObject::create).
enum kDecorObjectType : int {
    kDecorCloud1 = 3,
    kDecorCloud2 = 4,
    kDecorCloud3 = 5,
    kDecorCloud4 = 6,
    kDecorIsland1 = 7,
    kDecorIsland8 = 14,
    kDecorWhale = 15,
    kDecorRipple1 = 16,
    kDecorRipple2 = 17,
    kDecorBoat = 18,
    kDecorShip = 19,
    kDecorVikingShip = 20,
    kDecorPirateShip = 21,
    kDecorPalm1 = 22,
    kDecorPalm2 = 23,
    kDecorShadow1 = 24,
    kDecorShadow10 = 33,
    kDecorGreenland1 = 34,
    kDecorGreenland2 = 35,
    kDecorPlant1 = 36,
    kDecorPlant5 = 40,
    kDecorDeep1 = 41,
    kDecorDeep3 = 43,
    kDecorBigPlanet1 = 44,
    kDecorBigPlanet5 = 48,
    kDecorSmall1 = 49,
    kDecorSmall5 = 53,
    kDecorPlanet1 = 54,
    kDecorPlanet2 = 55,
    kDecorRocketR = 56,
    kDecorRocketZ = 57,
    kDecorMeteor1 = 58,
    kDecorMeteor2 = 59,
    kDecorSpeedLine = 60,
};

namespace DecorTable {

/// The pieces a map theme draws from, in table order (a repeated entry weighs double).
struct Theme {
    const int* types; // kDecorObjectType values
    int count;
    bool clouds;  // clouds drift past and three stand at the start
    bool ripples; // two sea ripples stand at the start
};

/// The table of a map theme; a theme outside 0..6 gets theme 0's.
const Theme& forMapTheme(int mapTheme);

/// Types 44 to 48, the big planets that never follow each other.
inline bool isBigPlanet(int type) { return type >= kDecorBigPlanet1 && type <= kDecorBigPlanet5; }
/// Types 41 to 43, the deep-space backdrops drawn at twice their size behind everything.
inline bool isDeepSpace(int type) { return type >= kDecorDeep1 && type <= kDecorDeep3; }

/// An entry drawn uniformly from the theme's table (from `random.engine()`); drawn again while it is
/// a big planet and `previousType` is one. `previousType` is 0 when nothing came before.
kDecorObjectType pick(const Theme& theme, int previousType, GameRandom& random);

/// The walked distance from one piece coming into view to the next: half the next piece's height,
/// plus, after a first piece, half the previous one's height, that sum raised to at least 150; then
/// a random part of rand() % (int)(gap / 2), which is 0 when (int)(gap / 2) is not positive.
/// `previousHeight` is negative when nothing came before.
float gap(float previousHeight, float upcomingHeight, GameRandom& random);

} // namespace DecorTable
