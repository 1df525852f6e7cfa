/*
 * Records per-program render state and replays it into GL. UniformValue and VertexAttribValue each
 * hold either a stored value or a callback for one uniform or attribute. GLProgramState keeps one
 * of each for every active attribute and user uniform of its program, and GLProgramStateCache
 * hands out one state per program. The Uniform and VertexAttrib pointers are borrowed from the
 * program, so whenever the state is marked dirty they are looked up again by name and the bitmask
 * of enabled attribute indices is rebuilt. apply makes the program current and writes the
 * built-ins first, then sets attribute pointers, then writes user uniforms.
 */
#include "renderer/GLProgramState.h"

#include "core/Mat4.h"
#include "core/Services.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <utility>

namespace gale {

namespace {
}

// ---------------------------------------------------------------- UniformValue

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram) : _uniform(uniform), _glprogram(glprogram) {}

// Every value setter goes through here, so storing a value discards any callback and apply then
// writes the value.
void UniformValue::setValueMode() {
    _useCallback = false;
    _callback = nullptr;
}

void UniformValue::setInt(std::int32_t value) {
    setValueMode();
    _value.intValue = value;
}

void UniformValue::setFloat(float value) {
    setValueMode();
    _value.floatValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    setValueMode();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    setValueMode();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    setValueMode();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    setValueMode();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setTexture(std::uint32_t textureId, std::uint32_t textureUnit) {
    setValueMode();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

// An empty callback turns callback mode off, and apply falls back to whatever value was last
// stored.
void UniformValue::setCallback(Callback callback) {
    _callback = std::move(callback);
    _useCallback = static_cast<bool>(_callback);
}

void UniformValue::apply() {
    // A value whose uniform was not found again by name is skipped.
    if (!_uniform || !_glprogram) {
        return;
    }
    if (_useCallback) {
        _callback(_glprogram, _uniform);
        return;
    }
    const std::int32_t location = _uniform->location;
    // Only the stored field that matches the uniform's GL type is read, so a value stored by a
    // setter of another type is not what gets written. Types with no case here, such as mat3 or
    // bool, are never written from a stored value.
    switch (_uniform->type) {
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                             _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    // The sampler gets the unit number and the texture is bound on that unit; e.g. unit 1 with
    // texture 7 sets the sampler to 1 and binds 7 on unit 1.
    case GL_SAMPLER_2D:
        _glprogram->setUniformLocationWith1i(location, static_cast<std::int32_t>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- VertexAttribValue

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

// Giving an attribute a pointer enables it and leaves callback mode. Only the pointer is stored,
// so the data must stay valid until apply.
void VertexAttribValue::setPointer(std::int32_t size, std::uint32_t type, bool normalized, std::int32_t stride,
                                   const void* pointer) {
    _callback = nullptr;
    _useCallback = false;
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setCallback(Callback callback) {
    _callback = std::move(callback);
    _useCallback = static_cast<bool>(_callback);
    // An empty callback both leaves callback mode and disables the attribute, so apply then skips
    // it.
    _enabled = _useCallback;
}

void VertexAttribValue::apply() {
    if (!_enabled || !_vertexAttrib) {
        return;
    }
    if (_useCallback) {
        _callback(_vertexAttrib);
        return;
    }
    // Only enabled attributes with a found VertexAttrib reach here, and each uses its index from
    // the program.
    detail::gl().vertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type,
                                     _pointer.normalized ? GL_TRUE : GL_FALSE, _pointer.stride, _pointer.pointer);
}

// ---------------------------------------------------------------- GLProgramState

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    // Null when the key is unknown or its built-in failed to build; no state is made then.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() = default;

bool GLProgramState::init(GLProgram* glprogram) {
    if (!glprogram) {
        return false;
    }
    _glprogram = glprogram;
    // A repeated init discards every value and callback that was set before.
    _attributes.clear();
    _uniforms.clear();
    _uniformsByName.clear();
    _vertexAttribsFlags = 0;

    glprogram->forEachVertexAttrib([this](VertexAttrib& attribute) {
        _attributes.emplace(attribute.name, VertexAttribValue(&attribute));
    });
    // Uniforms are stored by location, with a name index beside them that
    // updateUniformsAndAttributes uses to refresh the pointers.
    glprogram->forEachUniform([this, glprogram](Uniform& uniform) {
        _uniforms.emplace(uniform.location, UniformValue(&uniform, glprogram));
        _uniformsByName[uniform.name] = uniform.location;
    });
    // Forces the first apply or look-up to resolve the pointers and compute the attribute mask.
    _uniformAttributeValueDirty = true;
    return true;
}

void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty || !_glprogram) {
        return;
    }
    // Re-fetches each Uniform by name; a name the program no longer has yields null, which
    // UniformValue::apply skips.
    for (const auto& [name, location] : _uniformsByName) {
        _uniforms[location]._uniform = _glprogram->getUniform(name);
    }
    // Rebuilt from scratch with one bit per enabled, found attribute at its index; e.g. attributes
    // at indices 0 and 2 give 0b101 = 5.
    _vertexAttribsFlags = 0;
    for (auto& [name, value] : _attributes) {
        value._vertexAttrib = _glprogram->getVertexAttrib(name);
        if (value._enabled && value._vertexAttrib) {
            _vertexAttribsFlags |= 1u << value._vertexAttrib->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::apply(const Mat4& modelView) { apply(modelView, RenderPass::none()); }

void GLProgramState::apply(const Mat4& modelView, const RenderPass& pass) {
    // The program is made current before anything else because GL uniform writes go to the program
    // in use; attributes follow, then user uniforms.
    applyGLProgram(modelView, pass);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) { applyGLProgram(modelView, RenderPass::none()); }

void GLProgramState::applyGLProgram(const Mat4& modelView, const RenderPass& pass) {
    updateUniformsAndAttributes();
    if (!_glprogram) {
        return;
    }
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView, pass);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    updateUniformsAndAttributes();
    // With no enabled attribute nothing is enabled or pointed, even when applyAttribFlags is true.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    // When false, the mask is not passed on and only the pointers are set.
    if (applyAttribFlags) {
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void GLProgramState::applyUniforms() {
    updateUniformsAndAttributes();
    // Every uniform is rewritten on each call; stored values that did not change are filtered by
    // the program's per-location cache, not here.
    for (auto& entry : _uniforms) {
        entry.second.apply();
    }
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    // Refreshes the pointers first so that the returned value refers to the current Uniform.
    updateUniformsAndAttributes();
    auto found = _uniformsByName.find(name);
    if (found == _uniformsByName.end()) {
        return nullptr;
    }
    auto value = _uniforms.find(found->second);
    // The result points into the state's own map; it is null for a name that is not a user
    // uniform.
    return value != _uniforms.end() ? &value->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    updateUniformsAndAttributes();
    auto found = _attributes.find(name);
    return found != _attributes.end() ? &found->second : nullptr;
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    // Unknown names are ignored without a message.
    if (UniformValue* uniform = getUniformValue(uniformName)) {
        uniform->setVec4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback) {
    if (UniformValue* uniform = getUniformValue(uniformName)) {
        uniform->setCallback(callback);
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, std::int32_t size, std::uint32_t type,
                                            bool normalized, std::int32_t stride, const void* pointer) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        value->setPointer(size, type, normalized, stride, pointer);
        _uniformAttributeValueDirty = true; // the enabled set changed: recompute the flags
    }
}

void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        value->setCallback(callback);
        _uniformAttributeValueDirty = true;
    }
}

// ---------------------------------------------------------------- GLProgramStateCache

GLProgramStateCache* GLProgramStateCache::getInstance() {
    return Service<GLProgramStateCache>::made("GLProgramStateCache");
}

GLProgramStateCache* GLProgramStateCache::makeInstance() {
    // Only the first call installs a cache; later calls return the live one.
    if (!Service<GLProgramStateCache>::get()) {
        Service<GLProgramStateCache>::install("GLProgramStateCache", new GLProgramStateCache());
    }
    return Service<GLProgramStateCache>::get();
}

void GLProgramStateCache::destroyInstance() {
    Service<GLProgramStateCache>::destroy();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (!program) {
        return nullptr;
    }
    // An existing state for the program is shared, so values set through it affect every user of
    // that program.
    if (GLProgramState* state = _glProgramStates.at(program)) {
        return state;
    }
    auto* state = new GLProgramState();
    // The program is non-null here, so init cannot fail.
    state->init(program);
    _glProgramStates.insert(program, state);
    state->release(); // the cache's reference remains
    return state;
}

} // namespace gale
