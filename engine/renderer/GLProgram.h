// GLProgram - one linked GLSL ES program: compiles both stages behind a fixed prefix (precision lines
// and the built-in "GE_*" uniform declarations), binds the engine's attribute names to fixed indices,
// discovers active attributes and uniforms, and writes uniforms through a per-location value cache so
// unchanged values make no GL call. The built-ins take the projection and the time from the render
// pass they are written for.
#pragma once

#include "core/Ref.h"
#include "renderer/GLHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace gale {

struct Mat4;
struct RenderPass;

struct Uniform {
    std::int32_t location = -1;
    std::int32_t size = 0; // array size
    std::uint32_t type = 0;
    std::string name;
};

struct VertexAttrib {
    std::uint32_t index = 0;
    std::int32_t size = 0;
    std::uint32_t type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    enum {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    enum {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    static const char* const ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX];
    static const char* const UNIFORM_NAMES[UNIFORM_MAX];

    GLProgram();
    ~GLProgram() override;

    /// Creates the GL program and compiles each given stage (a null source is skipped). False when a
    /// stage fails to compile; the compiler's info log is logged and the failed shader deleted.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    /// Binds the fixed attribute names, links and discovers attributes and uniforms. False (with the
    /// info log logged) when linking fails; the program then has no attributes or uniforms.
    bool link();
    /// Looks up the built-in uniform locations, makes the program current and sets the samplers.
    void updateUniforms();
    void use();

    void bindAttribLocation(const std::string& attributeName, std::uint32_t index) const;
    std::int32_t getUniformLocationForName(const std::string& name) const;
    std::int32_t getUniformLocationForName(const char* name) const;
    /// Borrowed pointers into this program's maps, or null; valid until the next link.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    /// Visit every active attribute and every user uniform; entries stay valid until the next link.
    template <class F> void forEachVertexAttrib(F&& visit) {
        for (auto& entry : _vertexAttribs) {
            visit(entry.second);
        }
    }
    template <class F> void forEachUniform(F&& visit) {
        for (auto& entry : _userUniforms) {
            visit(entry.second);
        }
    }
    std::uint32_t getProgram() const { return _program.get(); }
    std::int32_t getBuiltinUniformLocation(int index) const { return _builtInUniforms[index]; }

    /// The value cache test: true when the bytes differ from the last ones written to the location
    /// (the cache then holds them), false for a negative location or an unchanged value.
    bool updateUniformLocation(std::int32_t location, const void* data, std::size_t bytes);

    void setUniformLocationWith1i(std::int32_t location, std::int32_t i1);
    void setUniformLocationWith1f(std::int32_t location, float f1);
    void setUniformLocationWith2f(std::int32_t location, float f1, float f2);
    void setUniformLocationWith3f(std::int32_t location, float f1, float f2, float f3);
    void setUniformLocationWith4f(std::int32_t location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(std::int32_t location, const float* floats, unsigned int count);
    void setUniformLocationWith3fv(std::int32_t location, const float* floats, unsigned int count);
    void setUniformLocationWith4fv(std::int32_t location, const float* floats, unsigned int count);
    void setUniformLocationWithMatrix3fv(std::int32_t location, const float* matrices, unsigned int count);
    void setUniformLocationWithMatrix4fv(std::int32_t location, const float* matrices, unsigned int count);

    /// Writes the built-ins the program uses: the projection (the pass's view-projection), the
    /// model-view and what follows from them, the time uniforms (the pass's time) and the random one.
    void setUniformsForBuiltins(const Mat4& modelView, const RenderPass& pass);
    /// With no pass: identity projection and time 0.
    void setUniformsForBuiltins(const Mat4& modelView);
    /// With no pass and the identity model-view.
    void setUniformsForBuiltins();

    std::string getDescription() const;

private:
    struct UsesFlags {
        bool time = false;
        bool normalMatrix = false;
        bool mvpMatrix = false;
        bool mvMatrix = false;
        bool pMatrix = false;
        bool random = false;
    };
    struct CachedValue {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };

    bool compileShader(GLShader* shader, std::uint32_t type, const char* source);
    void parseVertexAttribs();
    void parseUniforms();
    void deleteShaders();

    GLProgramName _program;
    GLShader _vertShader; // 0 once linked
    GLShader _fragShader; // 0 once linked
    std::int32_t _builtInUniforms[UNIFORM_MAX] = {};
    UsesFlags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::unordered_map<std::int32_t, CachedValue> _hashForUniforms;
};

} // namespace gale
