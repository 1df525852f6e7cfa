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

// Clipping state: the stencil test, function, operations and write mask, the colour and depth write
// masks and the scissor test. Every setter reaches GL and records the value, so clipping nodes restore
// what they changed from here instead of reading GL back; a value is read from GL only when nothing
// was recorded since the start or the last invalidation.
struct StencilState {
    bool enabled = false;
    std::uint32_t writeMask = ~0u;
    std::uint32_t func = 0x0207; // GL_ALWAYS
    std::int32_t ref = 0;
    std::uint32_t valueMask = ~0u;
    std::uint32_t fail = 0x1E00; // GL_KEEP
    std::uint32_t passDepthFail = 0x1E00;
    std::uint32_t passDepthPass = 0x1E00;
};
StencilState currentStencilState();
/// Sets every part of the stencil state.
void applyStencilState(const StencilState& state);
void setStencilTest(bool enable);
void stencilFunc(std::uint32_t func, std::int32_t ref, std::uint32_t mask);
void stencilOp(std::uint32_t fail, std::uint32_t passDepthFail, std::uint32_t passDepthPass);
void stencilMask(std::uint32_t mask);
/// The stencil bits of the current target, read once until a frame buffer is bound or the cache
/// is invalidated.
int stencilBits();
/// Forgets the stencil bits (a frame buffer was bound).
void forgetStencilBits();

void colorMask(bool red, bool green, bool blue, bool alpha);
/// Red, green, blue, alpha.
void currentColorMask(bool mask[4]);
void depthMask(bool enable);
bool isDepthMaskEnabled();
void setScissorTest(bool enable);
bool isScissorTestEnabled();
/// Enables or disables a capability; GL_DEPTH_TEST and GL_CULL_FACE are recorded (so are the
/// stencil and scissor tests, through their own setters).
void setCapability(std::uint32_t capability, bool enabled);
/// Whether the capability is on: the recorded value, or GL's.
bool isCapabilityEnabled(std::uint32_t capability);

} // namespace gale::GL
