// GLProgramState - a shader program together with the values its user uniforms and vertex attributes
// take, applied just before a draw; GLProgramStateCache hands out one shared state per program so
// that nodes using the same program share a state and can batch. Main thread only.
#pragma once

#include "core/Map.h"
#include "core/Ref.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace gale {

class GLProgram;
struct Mat4;
struct RenderPass;
struct Vec2;
struct Vec3;
struct Vec4;
struct Uniform;
struct VertexAttrib;

/// The value of one user uniform.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    /// Neither pointer is retained: the program state that owns this value retains the program.
    UniformValue(Uniform* uniform, GLProgram* glprogram);

    void setInt(std::int32_t value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    /// The sampler reads the texture from the given unit.
    void setTexture(std::uint32_t textureId, std::uint32_t textureUnit);
    /// The callback writes the value itself at every apply.
    void setCallback(Callback callback);

    /// Writes the value through the program's cached setters, by the uniform's GL type.
    void apply();

    Uniform* getUniform() const { return _uniform; }

private:
    friend class GLProgramState;
    void setValueMode();

    Uniform* _uniform = nullptr;     // the program's, not owned
    GLProgram* _glprogram = nullptr; // not owned
    bool _useCallback = false;
    union {
        std::int32_t intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            std::uint32_t textureId;
            std::uint32_t textureUnit;
        } tex;
    } _value{};
    Callback _callback; // used only in callback mode
};

/// The source of one vertex attribute array.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    /// The attribute is the program's and is not owned.
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    /// Enables the attribute with an array description (pointer is an address or a buffer offset).
    void setPointer(std::int32_t size, std::uint32_t type, bool normalized, std::int32_t stride, const void* pointer);
    /// Enables the attribute with a callback that sets it up itself.
    void setCallback(Callback callback);

    /// Nothing unless enabled; otherwise the callback or glVertexAttribPointer.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    friend class GLProgramState;

    VertexAttrib* _vertexAttrib = nullptr; // the program's, not owned
    bool _useCallback = false;
    bool _enabled = false;
    struct {
        std::int32_t size = 0;
        std::uint32_t type = 0;
        bool normalized = false;
        std::int32_t stride = 0;
        const void* pointer = nullptr;
    } _pointer;
    Callback _callback; // used only in callback mode
};

class GLProgramState : public Ref {
public:
    /// The shared state of the program stored under the key in the program cache, or null.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    /// The shared state of the program (borrowed; the state cache holds it).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);

    GLProgramState();
    ~GLProgramState() override;

    /// Retains the program and makes a value for every active attribute and user uniform. Always true.
    bool init(GLProgram* glprogram);

    /// Refresh, use the program, write the built-ins (for the pass), enable and apply attributes,
    /// apply uniforms.
    void apply(const Mat4& modelView, const RenderPass& pass);
    /// With no pass: identity projection and time 0.
    void apply(const Mat4& modelView);
    /// The first three steps of apply.
    void applyGLProgram(const Mat4& modelView, const RenderPass& pass);
    void applyGLProgram(const Mat4& modelView);
    /// Applies the attribute values; with no enabled attribute nothing happens at all.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    /// Borrowed, or null when the program has no user uniform of that name.
    UniformValue* getUniformValue(const std::string& name);
    /// Borrowed, or null when the program has no active attribute of that name.
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    /// Nothing when the name is not a user uniform of the program.
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    /// Nothing when the name is not an active attribute of the program.
    void setVertexAttribPointer(const std::string& name, std::int32_t size, std::uint32_t type, bool normalized,
                                std::int32_t stride, const void* pointer);
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);

    GLProgram* getGLProgram() const { return _glprogram.get(); }
    std::uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    /// The user uniform values by location; a non-empty map keeps quads from batching.
    const std::unordered_map<std::int32_t, UniformValue>& getUniforms() const { return _uniforms; }

private:
    void updateUniformsAndAttributes();

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, std::int32_t> _uniformsByName;
    std::unordered_map<std::int32_t, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
    RefPtr<GLProgram> _glprogram;
};

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    /// Makes the empty cache unless it is made; the live one.
    static GLProgramStateCache* makeInstance();
    /// Releases every stored state and deletes the cache; safe when it was never made.
    static void destroyInstance();

    /// The program's shared state, made on first request. Borrowed: the cache holds one reference.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache() = default;
    Map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace gale
