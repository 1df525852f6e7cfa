/*
 * Keeps a process-wide record of the GL state the engine last set, so matching requests skip the
 * driver call or answer without a query. The program, blend, texture, vertex array and attribute
 * setters call GL only when the value differs from the record. The clipping setters always call GL
 * and keep the record in step, and their getters fill an empty record from GL once.
 * invalidateStateCache must follow any GL change made outside these functions, or the record would
 * skip a needed call.
 */
#include "renderer/GLStateCache.h"

#include "core/Log.h"
#include "renderer/Configuration.h"
#include "renderer/GLViewport.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <optional>

namespace gale::GL {

namespace {

// Never a valid GL name or enum, so the first request after start or invalidation reaches GL.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::uint32_t s_currentProgram = kNone;
std::uint32_t s_blendSource = kNone;
std::uint32_t s_blendDestination = kNone;
std::uint32_t s_activeTexture = kNone;
// One entry per texture unit; kNone marks the binding as unknown, so the next bind on that unit
// reaches GL.
std::uint32_t s_boundTextures[kMaxTextureUnits] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
// Bit i set means attribute array i was last enabled through enableVertexAttribs.
std::uint32_t s_attributeFlags = 0;
std::uint32_t s_boundVAO = 0;

// The clipping state; std::nullopt where nothing was recorded since the last invalidation.
std::optional<StencilState> s_stencil;
int s_stencilBits = -1; // -1: not read for the current target
std::optional<std::array<bool, 4>> s_colorMask;
std::optional<bool> s_depthMask;
std::optional<bool> s_scissorTest;
std::optional<bool> s_depthTest;
std::optional<bool> s_cullFace;

// Returns the record for the depth, cull and scissor tests; any other capability gets null and is
// never recorded.
std::optional<bool>* recordedCapability(std::uint32_t capability) {
    switch (capability) {
    case GL_DEPTH_TEST:
        return &s_depthTest;
    case GL_CULL_FACE:
        return &s_cullFace;
    case GL_SCISSOR_TEST:
        return &s_scissorTest;
    default:
        return nullptr;
    }
}

// GL reports a signed GLint; callers needing a signed value, such as the stencil reference, cast
// it back.
std::uint32_t readInteger(GLenum name) {
    GLint value = 0;
    detail::gl().getIntegerv(name, &value);
    return static_cast<std::uint32_t>(value);
}

// The first call after start or invalidation reads the whole stencil state from GL at once. It
// returns a reference, so the setters and getters share one record.
StencilState& stencil() {
    if (!s_stencil) {
        StencilState state;
        state.enabled = detail::gl().isEnabled(GL_STENCIL_TEST) == GL_TRUE;
        state.writeMask = readInteger(GL_STENCIL_WRITEMASK);
        state.func = readInteger(GL_STENCIL_FUNC);
        state.ref = static_cast<std::int32_t>(readInteger(GL_STENCIL_REF));
        state.valueMask = readInteger(GL_STENCIL_VALUE_MASK);
        state.fail = readInteger(GL_STENCIL_FAIL);
        state.passDepthFail = readInteger(GL_STENCIL_PASS_DEPTH_FAIL);
        state.passDepthPass = readInteger(GL_STENCIL_PASS_DEPTH_PASS);
        s_stencil = state;
    }
    return *s_stencil;
}

} // namespace

// Resets every record to its unknown marker, including the scissor box kept in GLViewport, and
// leaves GL itself untouched.
void invalidateStateCache() {
    s_attributeFlags = 0;
    s_currentProgram = kNone;
    s_blendSource = kNone;
    s_blendDestination = kNone;
    s_activeTexture = kNone;
    for (std::uint32_t& texture : s_boundTextures) {
        texture = kNone;
    }
    s_boundVAO = 0;
    s_stencil.reset();
    s_stencilBits = -1;
    s_colorMask.reset();
    s_depthMask.reset();
    s_scissorTest.reset();
    s_depthTest.reset();
    s_cullFace.reset();
    forgetScissorBox();
}

// The stencil test goes through setStencilTest so the recorded StencilState stays consistent.
// Every other capability always reaches GL, and only the depth, cull and scissor tests are
// recorded.
void setCapability(std::uint32_t capability, bool enabled) {
    if (capability == GL_STENCIL_TEST) {
        setStencilTest(enabled);
        return;
    }
    if (enabled) {
        detail::gl().enable(capability);
    } else {
        detail::gl().disable(capability);
    }
    if (std::optional<bool>* recorded = recordedCapability(capability)) {
        *recorded = enabled;
    }
}

// An unrecorded capability queries GL on every call. A recorded one queries GL only while its
// record is empty: after invalidation, GL_DEPTH_TEST is read once and then answered from the
// record.
bool isCapabilityEnabled(std::uint32_t capability) {
    if (capability == GL_STENCIL_TEST) {
        return stencil().enabled;
    }
    std::optional<bool>* recorded = recordedCapability(capability);
    if (!recorded) {
        return detail::gl().isEnabled(capability) == GL_TRUE;
    }
    if (!*recorded) {
        *recorded = detail::gl().isEnabled(capability) == GL_TRUE;
    }
    return **recorded;
}

StencilState currentStencilState() { return stencil(); }

void applyStencilState(const StencilState& state) {
    setStencilTest(state.enabled);
    stencilFunc(state.func, state.ref, state.valueMask);
    stencilOp(state.fail, state.passDepthFail, state.passDepthPass);
    stencilMask(state.writeMask);
}

void setStencilTest(bool enable) {
    if (enable) {
        detail::gl().enable(GL_STENCIL_TEST);
    } else {
        detail::gl().disable(GL_STENCIL_TEST);
    }
    // Only a record that already exists is updated; without one, the next stencil() reads GL,
    // which already holds this value.
    if (s_stencil) {
        s_stencil->enabled = enable;
    }
}

void stencilFunc(std::uint32_t func, std::int32_t ref, std::uint32_t mask) {
    detail::gl().stencilFunc(func, ref, mask);
    if (s_stencil) {
        s_stencil->func = func;
        s_stencil->ref = ref;
        s_stencil->valueMask = mask;
    }
}

void stencilOp(std::uint32_t fail, std::uint32_t passDepthFail, std::uint32_t passDepthPass) {
    detail::gl().stencilOp(fail, passDepthFail, passDepthPass);
    if (s_stencil) {
        s_stencil->fail = fail;
        s_stencil->passDepthFail = passDepthFail;
        s_stencil->passDepthPass = passDepthPass;
    }
}

void stencilMask(std::uint32_t mask) {
    detail::gl().stencilMask(mask);
    if (s_stencil) {
        s_stencil->writeMask = mask;
    }
}

// Reads GL_STENCIL_BITS only while the value is negative, which is how start, invalidation and
// forgetStencilBits leave it.
int stencilBits() {
    if (s_stencilBits < 0) {
        s_stencilBits = static_cast<int>(readInteger(GL_STENCIL_BITS));
    }
    return s_stencilBits;
}

void forgetStencilBits() { s_stencilBits = -1; }

void colorMask(bool red, bool green, bool blue, bool alpha) {
    detail::gl().colorMask(red, green, blue, alpha);
    s_colorMask = std::array<bool, 4>{red, green, blue, alpha};
}

void currentColorMask(bool mask[4]) {
    if (!s_colorMask) {
        GLboolean values[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        detail::gl().getBooleanv(GL_COLOR_WRITEMASK, values);
        s_colorMask = std::array<bool, 4>{values[0] == GL_TRUE, values[1] == GL_TRUE, values[2] == GL_TRUE,
                                          values[3] == GL_TRUE};
    }
    std::copy(s_colorMask->begin(), s_colorMask->end(), mask);
}

void depthMask(bool enable) {
    detail::gl().depthMask(enable ? GL_TRUE : GL_FALSE);
    s_depthMask = enable;
}

bool isDepthMaskEnabled() {
    if (!s_depthMask) {
        GLboolean value = GL_TRUE;
        detail::gl().getBooleanv(GL_DEPTH_WRITEMASK, &value);
        s_depthMask = value == GL_TRUE;
    }
    return *s_depthMask;
}

void setScissorTest(bool enable) { setCapability(GL_SCISSOR_TEST, enable); }

bool isScissorTestEnabled() { return isCapabilityEnabled(GL_SCISSOR_TEST); }

void useProgram(std::uint32_t program) {
    if (program != s_currentProgram) {
        s_currentProgram = program;
        detail::gl().useProgram(program);
    }
}

// The name is forgotten because GL may reuse it for a later program, whose useProgram would
// otherwise be skipped.
void deleteProgram(std::uint32_t program) {
    if (program == s_currentProgram) {
        s_currentProgram = kNone;
    }
    detail::gl().deleteProgram(program);
}

// Skips only when both factors match. For example, (GL_ONE, GL_ZERO) disables GL_BLEND and records
// the pair, so a repeat is skipped, while a following (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
// enables blending and sets the factors.
void blendFunc(std::uint32_t sfactor, std::uint32_t dfactor) {
    if (sfactor == s_blendSource && dfactor == s_blendDestination) {
        return;
    }
    s_blendSource = sfactor;
    s_blendDestination = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        detail::gl().disable(GL_BLEND);
    } else {
        detail::gl().enable(GL_BLEND);
        detail::gl().blendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(std::uint32_t textureId) { bindTexture2DN(0, textureId); }

// Unit 3 becomes GL_TEXTURE0 + 3 and is activated only when another unit was active. When the
// texture is already recorded on the unit, the call returns before activating, so afterwards the
// active unit is not always the one passed.
void bindTexture2DN(std::uint32_t textureUnit, std::uint32_t textureId) {
    if (textureUnit >= kMaxTextureUnits) {
        log("GL: texture unit %u is out of range (0-%u); texture %u not bound", textureUnit, kMaxTextureUnits - 1,
            textureId);
        return;
    }
    if (s_boundTextures[textureUnit] == textureId) {
        return;
    }
    s_boundTextures[textureUnit] = textureId;
    const std::uint32_t unitEnum = GL_TEXTURE0 + textureUnit;
    if (s_activeTexture != unitEnum) {
        s_activeTexture = unitEnum;
        detail::gl().activeTexture(unitEnum);
    }
    detail::gl().bindTexture(GL_TEXTURE_2D, textureId);
}

// Every unit holding the name is reset to kNone, since GL may reuse the name for a new texture
// whose bind would otherwise be skipped.
void deleteTexture(std::uint32_t textureId) {
    for (std::uint32_t& texture : s_boundTextures) {
        if (texture == textureId) {
            texture = kNone;
        }
    }
    const GLuint name = textureId;
    detail::gl().deleteTextures(1, &name);
}

// The record changes only after both checks pass, so a refused bind leaves it as it was.
void bindVAO(std::uint32_t vaoId) {
    if (vaoId == s_boundVAO || !Configuration::getInstance()->supportsShareableVAO()) {
        return;
    }
    if (!detail::gl().bindVertexArrayOES) {
        return; // reported by the driver but not resolvable: nothing to call
    }
    s_boundVAO = vaoId;
    detail::gl().bindVertexArrayOES(vaoId);
}

// Enable state belongs to the bound vertex array object, so unbinding first makes the changes
// apply to the default one. Only bits that differ from the record reach GL: flags 0b011 against a
// record of 0b110 enable array 0, disable array 2 and leave array 1 alone.
void enableVertexAttribs(std::uint32_t flags) {
    bindVAO(0);
    for (std::uint32_t i = 0; i < kMaxVertexAttribs; ++i) {
        const std::uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        if (enabled != ((s_attributeFlags & bit) != 0)) {
            if (enabled) {
                detail::gl().enableVertexAttribArray(i);
            } else {
                detail::gl().disableVertexAttribArray(i);
            }
        }
    }
    s_attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

} // namespace gale::GL
