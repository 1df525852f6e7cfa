#include "renderer/GLStateCache.h"

#include "core/Log.h"
#include "renderer/Configuration.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

namespace gale::GL {

namespace {

// Never a valid GL name or enum, so the first request after start or invalidation reaches GL.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::uint32_t s_currentProgram = kNone;
std::uint32_t s_blendSource = kNone;
std::uint32_t s_blendDestination = kNone;
std::uint32_t s_activeTexture = kNone;
std::uint32_t s_boundTextures[kMaxTextureUnits] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
std::uint32_t s_attributeFlags = 0;
std::uint32_t s_boundVAO = 0;

} // namespace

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
}

void useProgram(std::uint32_t program) {
    if (program != s_currentProgram) {
        s_currentProgram = program;
        detail::gl().useProgram(program);
    }
}

void deleteProgram(std::uint32_t program) {
    if (program == s_currentProgram) {
        s_currentProgram = kNone;
    }
    detail::gl().deleteProgram(program);
}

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

void deleteTexture(std::uint32_t textureId) {
    for (std::uint32_t& texture : s_boundTextures) {
        if (texture == textureId) {
            texture = kNone;
        }
    }
    const GLuint name = textureId;
    detail::gl().deleteTextures(1, &name);
}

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
