#include "play/scenery/DecorTable.h"

#include "support/GameRandom.h"

#include <random>

namespace {

constexpr float kMinimumGap = 150.0f;

// Islands 7-14, whale 15, ripples 16-17, boat 18, ship 19 (themes 0 and 1).
constexpr int kSea[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// Palms 22-23, shadows 24-33, plants 36-40, green patches 34-35.
constexpr int kDesert[] = {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 34, 35};
// The ice seas weigh ripples, whales and boats double; theme 4 has its viking ships.
constexpr int kIce[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 16, 17, 15, 15, 18, 18};
constexpr int kVikingIce[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 16, 17, 15, 15, 18, 20, 20};
// The sea with a pirate ship in place of the ship.
constexpr int kPirateSea[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21};
// Deep space 41-43, big planets 44-48, small bodies 49-53, planets 54-55, meteors 58-59, rockets 56-57.
constexpr int kSpace[] = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 58, 59, 56, 57};

template <std::size_t N> constexpr DecorTable::Theme theme(const int (&types)[N], bool clouds, bool ripples) {
    return {types, static_cast<int>(N), clouds, ripples};
}

constexpr DecorTable::Theme kThemes[] = {
    theme(kSea, true, true),         theme(kSea, true, true),   theme(kDesert, true, false),
    theme(kIce, false, false),       theme(kVikingIce, false, false), theme(kPirateSea, true, true),
    theme(kSpace, false, false),
};

} // namespace

namespace DecorTable {

const Theme& forMapTheme(int mapTheme) {
    constexpr int count = static_cast<int>(sizeof(kThemes) / sizeof(kThemes[0]));
    return kThemes[mapTheme >= 0 && mapTheme < count ? mapTheme : 0];
}

kDecorObjectType pick(const Theme& theme, int previousType, GameRandom& random) {
    std::uniform_int_distribution<int> index(0, theme.count - 1);
    int type = theme.types[index(random.engine())];
    // Every table holds more than planets, so this ends.
    while (isBigPlanet(previousType) && isBigPlanet(type)) {
        type = theme.types[index(random.engine())];
    }
    return static_cast<kDecorObjectType>(type);
}

float gap(float previousHeight, float upcomingHeight, GameRandom& random) {
    float gap = upcomingHeight / 2;
    if (previousHeight >= 0) {
        gap += previousHeight / 2;
        if (gap < kMinimumGap) {
            gap = kMinimumGap;
        }
    }
    const int spread = static_cast<int>(gap / 2);
    return gap + static_cast<float>(spread > 0 ? random.rand() % spread : 0);
}

} // namespace DecorTable
