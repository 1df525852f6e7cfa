/*
 * Deletes one GL object by kind and creates the handles that own them. Deletion returns at once
 * for name 0, so default and moved-from handles never call GL. Textures and programs are deleted
 * through the state cache so it drops them, and vertex array objects only when the driver exposed
 * the entry points. Each make function hands GL's new name to a handle, which stays 0 when GL gave
 * none.
 */
#include "renderer/GLHandle.h"

#include "renderer/GLStateCache.h"
#include "renderer/internal/GLFunctions.h"

namespace gale::detail {

void deleteGLObject(GLObjectKind kind, std::uint32_t name) {
    if (name == 0) {
        return;
    }
    const GLuint glName = name;
    switch (kind) {
    case GLObjectKind::BUFFER:
        gl().deleteBuffers(1, &glName);
        break;
    case GLObjectKind::TEXTURE:
        GL::deleteTexture(name);
        break;
    case GLObjectKind::VERTEX_ARRAY:
        // Names exist only where the entry points were found; deleting the bound one unbinds it.
        if (gl().deleteVertexArraysOES) {
            gl().deleteVertexArraysOES(1, &glName);
            // Rebinds 0 through the state cache so its record of the bound vertex array never
            // keeps a deleted name.
            GL::bindVAO(0);
        }
        break;
    case GLObjectKind::PROGRAM:
        GL::deleteProgram(name);
        break;
    case GLObjectKind::SHADER:
        gl().deleteShader(glName);
        break;
    case GLObjectKind::FRAMEBUFFER: // deleting the bound one binds the default frame buffer
        gl().deleteFramebuffers(1, &glName);
        break;
    case GLObjectKind::RENDERBUFFER:
        gl().deleteRenderbuffers(1, &glName);
        break;
    }
}

} // namespace gale::detail

namespace gale {

GLBuffer makeGLBuffer() {
    GLuint name = 0;
    detail::gl().genBuffers(1, &name);
    return GLBuffer(name);
}

GLTexture makeGLTexture() {
    GLuint name = 0;
    detail::gl().genTextures(1, &name);
    return GLTexture(name);
}

GLVertexArray makeGLVertexArray() {
    GLuint name = 0;
    // Without the entry point the name stays 0, giving an empty handle.
    if (detail::gl().genVertexArraysOES) {
        detail::gl().genVertexArraysOES(1, &name);
    }
    return GLVertexArray(name);
}

GLFramebuffer makeGLFramebuffer() {
    GLuint name = 0;
    detail::gl().genFramebuffers(1, &name);
    return GLFramebuffer(name);
}

GLRenderbuffer makeGLRenderbuffer() {
    GLuint name = 0;
    detail::gl().genRenderbuffers(1, &name);
    return GLRenderbuffer(name);
}

} // namespace gale
