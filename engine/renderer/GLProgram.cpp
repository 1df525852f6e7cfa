/*
 * Compiles, links and feeds one GL program. initWithByteArrays creates the program and compiles
 * each given shader with a precision line and the built-in uniform declarations placed before it.
 * link binds the fixed attribute names to their slots, links, drops the shaders and lists the
 * active attributes and user uniforms. updateUniforms then looks up the built-in locations,
 * records which are present and ties samplers to units 0 to 3. Every uniform write passes through
 * a per-location byte cache, so a value equal to the last one written skips GL.
 */
#include "renderer/GLProgram.h"

#include "core/Log.h"
#include "core/Mat4.h"
#include "core/StringUtils.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace gale {

namespace {

using detail::gl;

// A program has at most a few hundred uniform locations; past this many the writes go uncached
// instead of growing the cache without end on bogus locations.
constexpr std::size_t kMaxCachedUniformLocations = 4096;

// Placed before the built-in declarations: high precision in vertex shaders, medium precision in
// fragment shaders.
constexpr const char* kVertexPrecision = "precision highp float;\n precision highp int;\n";
constexpr const char* kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Placed before every shader source, so that source can use these GE_ uniforms without declaring
// them. GE_AmbientColor is looked up by updateUniforms but is not declared here.
constexpr const char* kBuiltinDeclarations = "uniform mat4 GE_PMatrix;\n"
                                             "uniform mat4 GE_MVMatrix;\n"
                                             "uniform mat4 GE_MVPMatrix;\n"
                                             "uniform mat3 GE_NormalMatrix;\n"
                                             "uniform vec4 GE_Time;\n"
                                             "uniform vec4 GE_SinTime;\n"
                                             "uniform vec4 GE_CosTime;\n"
                                             "uniform vec4 GE_Random01;\n"
                                             "uniform sampler2D GE_Texture0;\n"
                                             "uniform sampler2D GE_Texture1;\n"
                                             "uniform sampler2D GE_Texture2;\n"
                                             "uniform sampler2D GE_Texture3;\n"
                                             "//GE INCLUDES END\n\n";

// GL's log length counts the terminating null, so 0 or 1 means there is no text. The final resize
// drops that null.
std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    gl().getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    gl().getShaderInfoLog(shader, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Works like shaderInfoLog, for the program's link log.
std::string programInfoLog(GLuint program) {
    GLint length = 0;
    gl().getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    gl().getProgramInfoLog(program, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Scales std::rand() by a fixed factor to give each GE_Random01 component.
float random01() { return static_cast<float>(std::rand() * (1.0 / 2147483648.0)); }

} // namespace

// Indexed by attribute slot: link binds entry i to location i, so "a_position" gets 0 and
// "a_normal" gets 6.
const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    "a_position", "a_color", "a_texCoord", "a_texCoord1", "a_texCoord2", "a_texCoord3", "a_normal",
};

// Indexed by the UNIFORM_* constants. The four samplers must stay consecutive because
// updateUniforms reaches them as UNIFORM_SAMPLER0 + unit.
const char* const GLProgram::UNIFORM_NAMES[UNIFORM_MAX] = {
    "GE_AmbientColor", "GE_PMatrix",  "GE_MVMatrix", "GE_MVPMatrix", "GE_NormalMatrix",
    "GE_Time",         "GE_SinTime",  "GE_CosTime",  "GE_Random01",  "GE_Texture0",
    "GE_Texture1",     "GE_Texture2", "GE_Texture3",
};

GLProgram::GLProgram() = default;

// The shaders go before the program, as the handles' order of destruction (last member first) has it.
GLProgram::~GLProgram() = default;

// Resetting a handle deletes its shader object through deleteGLObject; a handle already at 0 does
// nothing.
void GLProgram::deleteShaders() {
    _vertShader.reset();
    _fragShader.reset();
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    // A rebuild in place (after a context loss) starts from a fresh GL program.
    deleteShaders();
    // Resetting the handle deletes any previous program. The uniform cache is cleared because its
    // locations belonged to that program.
    _program.reset(gl().createProgram());
    _hashForUniforms.clear();
    if (!_program) {
        log("GLProgram: glCreateProgram failed");
        return false;
    }
    // A null source skips that stage. A failing vertex compile returns before the fragment stage,
    // leaving the new program with nothing attached.
    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        return false;
    }
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        // Drops the vertex shader compiled just above, so no half pair is left behind.
        deleteShaders();
        return false;
    }
    if (_vertShader) {
        gl().attachShader(_program.get(), _vertShader.get());
    }
    if (_fragShader) {
        gl().attachShader(_program.get(), _fragShader.get());
    }
    return true;
}

bool GLProgram::compileShader(GLShader* shader, std::uint32_t type, const char* source) {
    // Emptied first, so a failure never leaves an earlier shader in the caller's handle.
    shader->reset();
    if (!source) {
        return false;
    }
    GLShader created(gl().createShader(type));
    if (!created) {
        log("GLProgram: glCreateShader failed");
        return false;
    }
    const GLuint name = created.get();
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
                               kBuiltinDeclarations, source};
    gl().shaderSource(name, 3, sources, nullptr);
    gl().compileShader(name);
    GLint status = GL_FALSE;
    gl().getShaderiv(name, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        logLines(std::string("GLProgram: failed to compile ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                     " shader",
                 shaderInfoLog(name));
        return false; // the handle deletes the failed shader
    }
    *shader = std::move(created);
    return true;
}

bool GLProgram::link() {
    // Both tables are cleared first, so a failed link leaves them empty rather than describing an
    // earlier program.
    _userUniforms.clear();
    _vertexAttribs.clear();
    if (!_program) {
        log("GLProgram: cannot link, no program was created");
        return false;
    }
    // Attribute bindings take effect at the next link, so they must come before linkProgram.
    for (GLuint i = 0; i < VERTEX_ATTRIB_MAX; ++i) {
        gl().bindAttribLocation(_program.get(), i, ATTRIBUTE_NAMES[i]);
    }
    gl().linkProgram(_program.get());
    // Linked programs no longer need their shaders. Because they are deleted here even when the
    // link fails, a retry has to go through initWithByteArrays again.
    deleteShaders();

    GLint status = GL_FALSE;
    gl().getProgramiv(_program.get(), GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        logLines("GLProgram: failed to link program " + std::to_string(_program.get()), programInfoLog(_program.get()));
        return false;
    }
    // Runs only on success. updateUniforms is separate and must be called after link to fill the
    // built-in locations.
    parseVertexAttribs();
    parseUniforms();
    return true;
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    GLint count = 0;
    gl().getProgramiv(_program.get(), GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) {
        return;
    }
    GLint maxLength = 0;
    gl().getProgramiv(_program.get(), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) {
        return;
    }
    // Sized one byte past maxLength, so the terminator written at index length always fits.
    std::vector<GLchar> name(static_cast<std::size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attribute;
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl().getActiveAttrib(_program.get(), static_cast<GLuint>(i), maxLength, &length, &size, &type, name.data());
        name[static_cast<std::size_t>(length)] = '\0';
        attribute.name = name.data();
        attribute.size = size;
        attribute.type = type;
        // The location is asked of GL after linking rather than assumed from the bound slot.
        attribute.index = static_cast<std::uint32_t>(gl().getAttribLocation(_program.get(), name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();
    GLint count = 0;
    gl().getProgramiv(_program.get(), GL_ACTIVE_UNIFORMS, &count);
    if (count <= 0) {
        return;
    }
    GLint maxLength = 0;
    gl().getProgramiv(_program.get(), GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) {
        return;
    }
    std::vector<GLchar> buffer(static_cast<std::size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl().getActiveUniform(_program.get(), static_cast<GLuint>(i), maxLength, &length, &size, &type, buffer.data());
        buffer[static_cast<std::size_t>(length)] = '\0';
        std::string name = buffer.data();
        // Built-in uniforms belong to updateUniforms and are kept out of the user table.
        if (name.compare(0, 3, "GE_") == 0) {
            continue;
        }
        // An array is reported as "name[0]"; it is stored under its bare name.
        if (name.size() > 3) {
            // For example, "weights[0]" is stored as "weights"; a name of three characters or
            // fewer is kept as it is.
            const std::size_t bracket = name.rfind('[');
            if (bracket != std::string::npos) {
                name.resize(bracket);
            }
        }
        Uniform uniform;
        uniform.location = gl().getUniformLocation(_program.get(), name.c_str());
        // Discards any error the lookup left, so a later getError check does not see it.
        gl().getError();
        uniform.size = size;
        uniform.type = type;
        uniform.name = name;
        _userUniforms[name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = gl().getUniformLocation(_program.get(), UNIFORM_NAMES[i]);
    }
    // These flags let setUniformsForBuiltins skip uniforms the program lacks. Any one of the three
    // time uniforms enables all three time writes.
    _flags.pMatrix = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.mvMatrix = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.mvpMatrix = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.normalMatrix = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.time = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                  _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.random = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // Uniform writes go to the current program, so this program is made current before the
    // samplers are set.
    use();
    // Sampler GE_TextureN is tied to texture unit N, e.g. GE_Texture2 to unit 2.
    for (int unit = 0; unit < 4; ++unit) {
        const std::int32_t location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            setUniformLocationWith1i(location, unit);
        }
    }
}

void GLProgram::use() { GL::useProgram(_program.get()); }

void GLProgram::bindAttribLocation(const std::string& attributeName, std::uint32_t index) const {
    gl().bindAttribLocation(_program.get(), index, attributeName.c_str());
}

std::int32_t GLProgram::getUniformLocationForName(const std::string& name) const {
    return gl().getUniformLocation(_program.get(), name.c_str());
}

std::int32_t GLProgram::getUniformLocationForName(const char* name) const {
    // A null name gives -1, GL's answer for no such uniform, without calling GL.
    return name ? gl().getUniformLocation(_program.get(), name) : -1;
}

Uniform* GLProgram::getUniform(const std::string& name) {
    auto found = _userUniforms.find(name);
    return found != _userUniforms.end() ? &found->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto found = _vertexAttribs.find(name);
    return found != _vertexAttribs.end() ? &found->second : nullptr;
}

// Returns whether GL must be written, updating the cache when it must. The answer is false for a
// negative location or for bytes equal to the cached ones, true otherwise. Writing the integer 3
// to location 7 twice sends the first write and skips the second.
bool GLProgram::updateUniformLocation(std::int32_t location, const void* data, std::size_t bytes) {
    if (location < 0) {
        return false;
    }
    auto found = _hashForUniforms.find(location);
    if (found == _hashForUniforms.end()) {
        if (_hashForUniforms.size() >= kMaxCachedUniformLocations) {
            // Once the cache is full, each new location is sent every time and never cached.
            return true;
        }
        CachedValue value;
        value.bytes = std::make_unique<unsigned char[]>(bytes);
        value.size = bytes;
        std::memcpy(value.bytes.get(), data, bytes);
        _hashForUniforms.emplace(location, std::move(value));
        return true;
    }
    CachedValue& cached = found->second;
    // Only a buffer at least as long as the new value can hold the same bytes.
    if (cached.size >= bytes && std::memcmp(cached.bytes.get(), data, bytes) == 0) {
        return false;
    }
    // The buffer only grows: a shorter value is written into the front of a longer buffer, and
    // size keeps the longer length.
    if (cached.size < bytes) {
        cached.bytes = std::make_unique<unsigned char[]>(bytes);
        cached.size = bytes;
    }
    std::memcpy(cached.bytes.get(), data, bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(std::int32_t location, std::int32_t i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        detail::gl().uniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith1f(std::int32_t location, float f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        detail::gl().uniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(std::int32_t location, float f1, float f2) {
    const float floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        detail::gl().uniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(std::int32_t location, float f1, float f2, float f3) {
    const float floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        detail::gl().uniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(std::int32_t location, float f1, float f2, float f3, float f4) {
    const float floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        detail::gl().uniform4f(location, f1, f2, f3, f4);
    }
}

void GLProgram::setUniformLocationWith1fv(std::int32_t location, const float* floats, unsigned int count) {
    // The compared length is count elements times their size in bytes; two 4×4 matrices in
    // setUniformLocationWithMatrix4fv compare 2 × 16 × 4 = 128 bytes.
    if (updateUniformLocation(location, floats, sizeof(float) * count)) {
        detail::gl().uniform1fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(std::int32_t location, const float* floats, unsigned int count) {
    if (updateUniformLocation(location, floats, sizeof(float) * 3 * count)) {
        detail::gl().uniform3fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(std::int32_t location, const float* floats, unsigned int count) {
    if (updateUniformLocation(location, floats, sizeof(float) * 4 * count)) {
        detail::gl().uniform4fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(std::int32_t location, const float* matrices, unsigned int count) {
    if (updateUniformLocation(location, matrices, sizeof(float) * 9 * count)) {
        detail::gl().uniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(std::int32_t location, const float* matrices, unsigned int count) {
    if (updateUniformLocation(location, matrices, sizeof(float) * 16 * count)) {
        detail::gl().uniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

// With no arguments, the identity model-view and RenderPass::none() supply the matrices and the
// time.
void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(Mat4::IDENTITY, RenderPass::none()); }

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) { setUniformsForBuiltins(modelView, RenderPass::none()); }

void GLProgram::setUniformsForBuiltins(const Mat4& modelView, const RenderPass& pass) {
    // The pass's view-projection matrix is what GE_PMatrix receives and what the MVP is built
    // from.
    const Mat4& projection = pass.viewProjection;
    if (_flags.pMatrix) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.mvMatrix) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.mvpMatrix) {
        Mat4 mvp;
        // The MVP is projection × modelView, in that order.
        Mat4::multiply(projection, modelView, &mvp);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
    if (_flags.normalMatrix) {
        Mat4 mv = modelView;
        // Zeroing the translation leaves the linear part. Its inverse transpose is the normal
        // matrix, and the nine indices below pick its upper-left 3×3 block (0–2, 4–6, 8–10).
        mv.m[12] = mv.m[13] = mv.m[14] = 0.0f;
        Mat4 normal = mv.getInversed();
        normal.transpose();
        const float n[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4],  normal.m[5],
                            normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], n, 1);
    }
    if (_flags.time) {
        const float t = pass.getTime();
        // For t = 2: GE_Time is (0.2, 2, 4, 8), GE_SinTime is (0.25, 0.5, 1, sin 2) and GE_CosTime
        // is (0.25, 0.5, 1, cos 2). A missing location is -1, so updateUniformLocation skips that
        // write.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    if (_flags.random) {
        // Four fresh values on each call, so the cache seldom skips this write.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], random01(), random01(), random01(), random01());
    }
}

std::string GLProgram::getDescription() const {
    // Prints the object's address with the program and shader names. The shader names read 0 once
    // link has deleted the shaders.
    return formatString("<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                        reinterpret_cast<std::size_t>(this), static_cast<int>(_program.get()),
                        static_cast<int>(_vertShader.get()), static_cast<int>(_fragShader.get()));
}

} // namespace gale
