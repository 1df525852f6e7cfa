// Light - what a mesh command reads of one scene light: its kind, colour and strength, the flag its
// light mask is matched against, and where it sits in the world. The scene hands its lights to the
// renderer with each pass (RenderPass::lights); the renderer keeps none.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "core/Vec3.h"

#include <cstdint>

namespace gale {

enum class LightType : std::int32_t {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

struct Light {
    LightType type = LightType::AMBIENT;
    float intensity = 1.0f;
    std::uint32_t lightFlag = 1; // lights a mesh whose light mask shares a bit with it
    bool enabled = true;
    float range = 0.0f;          // point and spot lights
    float innerAngleCos = 0.0f;  // spot lights
    float outerAngleCos = 0.0f;  // spot lights
    Color3B displayedColor{255, 255, 255};
    Mat4 nodeToWorld;            // the light node's transform to world space

    /// Directional and spot lights shine along their local -z axis: the negated third column.
    Vec3 getDirectionInWorld() const { return Vec3(-nodeToWorld.m[8], -nodeToWorld.m[9], -nodeToWorld.m[10]); }
    /// The translation of the node-to-world transform.
    Vec3 getPositionInWorld() const { return Vec3(nodeToWorld.m[12], nodeToWorld.m[13], nodeToWorld.m[14]); }
};

} // namespace gale
