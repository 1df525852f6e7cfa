// GLStateCache - free functions wrapping the GL calls the engine makes most often (program, blending,
// texture binding, vertex array object, attribute arrays). Each skips its GL call when the cached
// value shows GL already holds the state, so all engine code must change these states through here.
// Main thread (the GL context's thread) only.
#pragma once

#include <cstdint>

namespace gale::GL {

/// Number of texture units whose binding is cached; bindTexture2DN refuses higher units.
constexpr unsigned int kMaxTextureUnits = 16;
/// Number of vertex attribute arrays enableVertexAttribs tracks (bits 0 to 15).
constexpr unsigned int kMaxVertexAttribs = 16;

/// Forgets every cached value. Makes no GL call.
void invalidateStateCache();

void useProgram(std::uint32_t program);
/// Forgets the program when it is current, then deletes it.
void deleteProgram(std::uint32_t program);
/// (GL_ONE, GL_ZERO) disables blending; any other pair enables it and sets the factors.
void blendFunc(std::uint32_t sfactor, std::uint32_t dfactor);
/// Binds on texture unit 0.
void bindTexture2D(std::uint32_t textureId);
/// Binds on the given unit, activating it first when needed. A unit of kMaxTextureUnits or more is
/// refused with a log line and changes nothing.
void bindTexture2DN(std::uint32_t textureUnit, std::uint32_t textureId);
/// Forgets the texture on every unit it is bound to, then deletes it.
void deleteTexture(std::uint32_t textureId);
/// Binds the vertex array object; does nothing when the configuration reports no VAO support.
void bindVAO(std::uint32_t vaoId);
/// Unbinds any vertex array object, then enables exactly the attribute arrays whose bits are set.
void enableVertexAttribs(std::uint32_t flags);
/// Called whenever the projection changes; nothing depends on it.
void setProjectionMatrixDirty();

} // namespace gale::GL
