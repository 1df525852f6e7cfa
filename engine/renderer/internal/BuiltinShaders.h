// BuiltinShaders - the GLSL ES 1.00 sources of the engine's 22 built-in programs, in load order. Each
// stage is a few parts joined in order (shared skinning and lighting code lives in one part). The text
// is what follows GLProgram's fixed prefix; lit programs also get the light-count definitions in front.
// Internal to the renderer.
#pragma once

#include <string>

namespace gale::detail {

constexpr int kBuiltinProgramSourceCount = 22;
constexpr int kMaxShaderParts = 4;

struct BuiltinProgramSource {
    const char* vertex[kMaxShaderParts];   // joined in order; unused parts are null
    const char* fragment[kMaxShaderParts]; // joined in order; unused parts are null
    bool lit;                              // needs MAX_DIRECTIONAL/POINT/SPOT_LIGHT_NUM defined
};

extern const BuiltinProgramSource kBuiltinProgramSources[kBuiltinProgramSourceCount];

/// The prefix followed by every non-null part.
std::string joinShaderParts(const std::string& prefix, const char* const (&parts)[kMaxShaderParts]);

} // namespace gale::detail
