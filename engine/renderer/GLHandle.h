// GLHandle - a move-only owner of one GL object name (buffer, texture, vertex array object, program,
// shader, frame buffer, render buffer). The destructor deletes the object through the renderer's GL function table (textures and
// programs through the state cache, so it forgets them too); moving hands the name over and leaves 0
// behind. Name 0 owns nothing. Main thread (the GL context's thread) only.
#pragma once

#include <cstdint>
#include <utility>

namespace gale {

enum class GLObjectKind { BUFFER, TEXTURE, VERTEX_ARRAY, PROGRAM, SHADER, FRAMEBUFFER, RENDERBUFFER };

namespace detail {
/// Deletes one GL object of the kind; nothing for name 0.
void deleteGLObject(GLObjectKind kind, std::uint32_t name);
} // namespace detail

template <GLObjectKind Kind> class GLHandle {
public:
    GLHandle() = default;
    explicit GLHandle(std::uint32_t name) : _name(name) {}
    ~GLHandle() { detail::deleteGLObject(Kind, _name); }
    GLHandle(const GLHandle&) = delete;
    GLHandle& operator=(const GLHandle&) = delete;
    GLHandle(GLHandle&& other) noexcept : _name(std::exchange(other._name, 0)) {}
    GLHandle& operator=(GLHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other._name, 0));
        }
        return *this;
    }

    std::uint32_t get() const { return _name; }
    explicit operator bool() const { return _name != 0; }
    /// Deletes the object held (if any) and takes the new name.
    void reset(std::uint32_t name = 0) { detail::deleteGLObject(Kind, std::exchange(_name, name)); }

private:
    std::uint32_t _name = 0;
};

using GLBuffer = GLHandle<GLObjectKind::BUFFER>;
using GLTexture = GLHandle<GLObjectKind::TEXTURE>;
using GLVertexArray = GLHandle<GLObjectKind::VERTEX_ARRAY>;
using GLProgramName = GLHandle<GLObjectKind::PROGRAM>;
using GLShader = GLHandle<GLObjectKind::SHADER>;
using GLFramebuffer = GLHandle<GLObjectKind::FRAMEBUFFER>;
using GLRenderbuffer = GLHandle<GLObjectKind::RENDERBUFFER>;

/// A new GL object of the kind, owned; name 0 when GL gives none (or, for vertex array objects, when
/// the driver has none).
GLBuffer makeGLBuffer();
GLTexture makeGLTexture();
GLVertexArray makeGLVertexArray();
GLFramebuffer makeGLFramebuffer();
GLRenderbuffer makeGLRenderbuffer();

} // namespace gale
