/*
 * Records GL calls by replacing entries of the renderer's GL function table with wrappers that
 * turn each call into a line of text, and optionally pass it on to the real GL. The constructor
 * saves the whole table and then overwrites selected entries, and the destructor restores the
 * saved copy. The wrappers are captureless lambdas, so they reach the active recorder only through
 * a file-level pointer; that pointer allows one recorder at a time. count() then matches the
 * recorded lines by prefix.
 */
#include "support/GLRecorder.h"

#include "renderer/internal/GLFunctions.h"

#include <cstdint>
#include <string>

namespace gale::test {

namespace {

// The recorder the wrappers write to; set by the constructor and cleared by the destructor, so any
// wrapper called outside a recorder's lifetime would dereference null.
GLRecorder* g_recorder = nullptr;
// The table as it was before this recorder replaced entries, copied back whole on destruction.
detail::GLFunctions g_saved{};

std::string join() { return {}; }
// Builds the argument part of a line, each value preceded by a space: join(3553u, 7u) gives " 3553
// 7", so note("bindTexture", 3553u, 7u) records "bindTexture 3553 7". join() with no arguments
// ends the recursion with an empty string.
template <class T, class... Rest> std::string join(T first, Rest... rest) {
    return " " + std::to_string(first) + join(rest...);
}

template <class... Args> void note(const char* name, Args... args) { g_recorder->record(name + join(args...)); }

// Forwarding goes through realGLFunctions(), not the saved copy, so a wrapper never calls back
// into the table it replaced.
const detail::GLFunctions& real() { return detail::realGLFunctions(); }
bool fwd() { return g_recorder->forwards(); }

} // namespace

// The copy into g_saved must come before any entry is overwritten, or the destructor would restore
// the wrappers.
GLRecorder::GLRecorder(bool forward) : _forward(forward) {
    g_saved = detail::gl();
    g_recorder = this;
    detail::GLFunctions& f = detail::gl();
    f.useProgram = [](GLuint p) { note("useProgram", p); if (fwd()) real().useProgram(p); };
    f.deleteProgram = [](GLuint p) { note("deleteProgram", p); if (fwd()) real().deleteProgram(p); };
    f.enable = [](GLenum c) { note("enable", c); if (fwd()) real().enable(c); };
    f.disable = [](GLenum c) { note("disable", c); if (fwd()) real().disable(c); };
    f.blendFunc = [](GLenum s, GLenum d) { note("blendFunc", s, d); if (fwd()) real().blendFunc(s, d); };
    f.activeTexture = [](GLenum t) { note("activeTexture", t); if (fwd()) real().activeTexture(t); };
    f.bindTexture = [](GLenum t, GLuint n) { note("bindTexture", t, n); if (fwd()) real().bindTexture(t, n); };
    f.deleteTextures = [](GLsizei n, const GLuint* t) {
        // Only the count and the first name are recorded, and t[0] is read even when n is 0.
        note("deleteTextures", n, t[0]);
        if (fwd()) real().deleteTextures(n, t);
    };
    f.bindVertexArrayOES = [](GLuint a) {
        note("bindVertexArrayOES", a);
        // The vertex-array extension entry may be null, so it is only forwarded when present.
        if (fwd() && real().bindVertexArrayOES) real().bindVertexArrayOES(a);
    };
    f.enableVertexAttribArray = [](GLuint i) {
        note("enableVertexAttribArray", i);
        if (fwd()) real().enableVertexAttribArray(i);
    };
    f.disableVertexAttribArray = [](GLuint i) {
        note("disableVertexAttribArray", i);
        if (fwd()) real().disableVertexAttribArray(i);
    };
    f.vertexAttribPointer = [](GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p) {
        note("vertexAttribPointer", i, s, t, n, st);
        if (fwd()) real().vertexAttribPointer(i, s, t, n, st, p);
    };
    f.uniform1i = [](GLint l, GLint v) { note("uniform1i", l, v); if (fwd()) real().uniform1i(l, v); };
    // The float uniform wrappers record only the location, so tests can count them but not compare
    // the values.
    f.uniform1f = [](GLint l, GLfloat v) { note("uniform1f", l); if (fwd()) real().uniform1f(l, v); };
    f.uniform2f = [](GLint l, GLfloat a, GLfloat b) { note("uniform2f", l); if (fwd()) real().uniform2f(l, a, b); };
    f.uniform3f = [](GLint l, GLfloat a, GLfloat b, GLfloat c) {
        note("uniform3f", l);
        if (fwd()) real().uniform3f(l, a, b, c);
    };
    f.uniform4f = [](GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
        note("uniform4f", l);
        if (fwd()) real().uniform4f(l, a, b, c, d);
    };
    f.uniform1fv = [](GLint l, GLsizei n, const GLfloat* v) { note("uniform1fv", l, n); if (fwd()) real().uniform1fv(l, n, v); };
    f.uniform3fv = [](GLint l, GLsizei n, const GLfloat* v) { note("uniform3fv", l, n); if (fwd()) real().uniform3fv(l, n, v); };
    f.uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) { note("uniform4fv", l, n); if (fwd()) real().uniform4fv(l, n, v); };
    f.uniformMatrix3fv = [](GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
        note("uniformMatrix3fv", l, n);
        if (fwd()) real().uniformMatrix3fv(l, n, t, v);
    };
    f.uniformMatrix4fv = [](GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
        note("uniformMatrix4fv", l, n);
        if (fwd()) real().uniformMatrix4fv(l, n, t, v);
    };
    f.pixelStorei = [](GLenum p, GLint v) { note("pixelStorei", p, v); if (fwd()) real().pixelStorei(p, v); };
    f.genTextures = [](GLsizei n, GLuint* t) {
        // Without forwarding, the names are filled with 0 so that the note below reads a defined
        // t[0]; the note comes after the call so a forwarded call records the name GL actually
        // gave.
        if (fwd()) real().genTextures(n, t); else for (GLsizei i = 0; i < n; ++i) t[i] = 0;
        note("genTextures", n, t[0]);
    };
    f.texParameteri = [](GLenum t, GLenum p, GLint v) { note("texParameteri", t, p, v); if (fwd()) real().texParameteri(t, p, v); };
    f.texImage2D = [](GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f2, GLenum ty, const void* p) {
        note("texImage2D", l, i, w, h, f2, ty);
        if (fwd()) real().texImage2D(t, l, i, w, h, b, f2, ty, p);
    };
    f.bufferData = [](GLenum t, GLsizeiptr n, const void* d, GLenum u) {
        // The data pointer is recorded only as 1 or 0 (given or null), which keeps the line stable
        // between runs.
        note("bufferData", t, n, d ? 1 : 0, u);
        if (fwd()) real().bufferData(t, n, d, u);
    };
    f.bufferSubData = [](GLenum t, GLintptr o, GLsizeiptr n, const void* d) {
        note("bufferSubData", t, o, n);
        if (fwd()) real().bufferSubData(t, o, n, d);
    };
    f.deleteBuffers = [](GLsizei n, const GLuint* b) {
        note("deleteBuffers", n, b[0]);
        if (fwd()) real().deleteBuffers(n, b);
    };
    f.deleteShader = [](GLuint s) { note("deleteShader", s); if (fwd()) real().deleteShader(s); };
    f.drawElements = [](GLenum m, GLsizei n, GLenum t, const void* o) {
        // The index offset is a byte offset passed as a pointer, so it is recorded as an integer.
        note("drawElements", m, n, t, reinterpret_cast<std::uintptr_t>(o));
        if (fwd()) real().drawElements(m, n, t, o);
    };
    f.drawArrays = [](GLenum m, GLint first, GLsizei n) {
        note("drawArrays", m, first, n);
        if (fwd()) real().drawArrays(m, first, n);
    };
    f.bindBuffer = [](GLenum t, GLuint b) { note("bindBuffer", t, b); if (fwd()) real().bindBuffer(t, b); };
    // State reads, and the clipping state.
    f.isEnabled = [](GLenum c) -> GLboolean { note("isEnabled", c); return fwd() ? real().isEnabled(c) : GL_FALSE; };
    // Without forwarding, the getters leave the caller's output untouched.
    f.getBooleanv = [](GLenum p, GLboolean* d) { note("getBooleanv", p); if (fwd()) real().getBooleanv(p, d); };
    f.getIntegerv = [](GLenum p, GLint* d) { note("getIntegerv", p); if (fwd()) real().getIntegerv(p, d); };
    f.getFloatv = [](GLenum p, GLfloat* d) { note("getFloatv", p); if (fwd()) real().getFloatv(p, d); };
    f.stencilFunc = [](GLenum fn, GLint r, GLuint m) { note("stencilFunc", fn, r, m); if (fwd()) real().stencilFunc(fn, r, m); };
    f.stencilOp = [](GLenum a, GLenum b, GLenum c) { note("stencilOp", a, b, c); if (fwd()) real().stencilOp(a, b, c); };
    f.stencilMask = [](GLuint m) { note("stencilMask", m); if (fwd()) real().stencilMask(m); };
    f.colorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        note("colorMask", r, g, b, a);
        if (fwd()) real().colorMask(r, g, b, a);
    };
    f.depthMask = [](GLboolean m) { note("depthMask", m); if (fwd()) real().depthMask(m); };
    f.scissor = [](GLint x, GLint y, GLsizei w, GLsizei h) { note("scissor", x, y, w, h); if (fwd()) real().scissor(x, y, w, h); };
    // Only replaced when the saved table has the extension, so a null entry stays null and code
    // that tests for it still sees it missing.
    if (g_saved.mapBufferOES) {
        f.mapBufferOES = [](GLenum t, GLenum a) -> void* {
            note("mapBufferOES", t, a);
            return fwd() ? real().mapBufferOES(t, a) : nullptr;
        };
    }
}

GLRecorder::~GLRecorder() {
    detail::gl() = g_saved;
    g_recorder = nullptr;
}

// Matches from the first character: "uniform" counts "uniform1i 3 0" and "uniformMatrix4fv 2 1",
// and an empty prefix counts every call.
int GLRecorder::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : _calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) {
            ++n;
        }
    }
    return n;
}

} // namespace gale::test
