// Types - colours in byte and float form, blend-factor pairs and the vertex layouts the renderer feeds
// to GL. Plain values with fixed layouts (checked below); GL itself is not included here, so GL's
// byte and enum types appear as uint8_t and uint32_t.
#pragma once

#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstddef>
#include <cstdint>

namespace gale {

struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r, uint8_t g, uint8_t b) : r(r), g(g), b(b) {}
    /// r, g and b of the colour; its alpha is dropped.
    constexpr Color3B(const Color4B& color);
    constexpr bool operator==(const Color3B&) const = default;

    static const Color3B WHITE;
    static const Color3B BLACK;
};

struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : r(r), g(g), b(b), a(a) {}
    /// Each channel times 255, truncated toward zero (1.0 gives 255, 0.999 gives 254). Channels
    /// outside 0..1 saturate to 0 or 255; NaN gives 0.
    Color4B(const Color4F& color);
    constexpr bool operator==(const Color4B&) const = default;

    static const Color4B WHITE;
    static const Color4B BLACK;
};

/// A colour with float channels, nominally 0..1.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
    constexpr bool operator==(const Color4F&) const = default;

    static const Color4F WHITE;
    static const Color4F BLACK;
};

constexpr Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};

/// A GL blend-factor pair (source, destination).
struct BlendFunc {
    uint32_t src = 0;
    uint32_t dst = 0;
    constexpr bool operator==(const BlendFunc&) const = default;

    static const BlendFunc DISABLE;                 // (GL_ONE, GL_ZERO)
    static const BlendFunc ALPHA_PREMULTIPLIED;     // (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_NON_PREMULTIPLIED; // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ADDITIVE;                // (GL_SRC_ALPHA, GL_ONE)
};

inline constexpr BlendFunc BlendFunc::DISABLE{1, 0};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1, 0x0303};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302, 0x0303};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x0302, 1};

/// Texture coordinates.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

/// One vertex as the renderer feeds it to GL: attribute 0 at byte 0 (three floats), attribute 1 at
/// byte 12 (four normalised bytes), attribute 2 at byte 16 (two floats), stride 24. Zero by default.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/// Four vertices in the order top-left, bottom-left, top-right, bottom-right; with the indices
/// 0, 1, 2, 3, 2, 1 they draw as the triangles (tl, bl, tr) and (br, tr, bl). Zero by default.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

/// One 2-D vertex: position at byte 0, colour at byte 8, texture coordinates at byte 12, stride 20.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// GL reads these layouts byte for byte.
static_assert(sizeof(Color3B) == 3 && sizeof(Color4B) == 4 && sizeof(Color4F) == 16);
static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12 &&
              offsetof(V3F_C4B_T2F, texCoords) == 16);
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96);
static_assert(sizeof(V2F_C4B_T2F) == 20 && offsetof(V2F_C4B_T2F, colors) == 8 &&
              offsetof(V2F_C4B_T2F, texCoords) == 12);

} // namespace gale
