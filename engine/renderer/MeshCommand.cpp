/*
 * Records one indexed mesh draw and replays it against GL, either alone (execute) or in a run of
 * commands sharing a material id (preBatchDraw once, batchDraw for each, postBatchDraw at the
 * end). init hashes the program state, texture, blending and buffers into that id, and drops the
 * vertex array object when the program state or buffers change; preBatchDraw rebuilds it on
 * demand. Each draw switches on the depth and culling it asks for and saves the prior state so it
 * can be restored. Light uniforms are filled for each draw from the pass's lights, into arrays
 * that every command shares.
 */
#include "renderer/MeshCommand.h"

#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Light.h"
#include "renderer/RenderPass.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>
#include <xxhash.h>

#include <algorithm>
#include <span>
#include <vector>

namespace gale {

namespace {

using detail::gl;

// Needs both the configuration's support flag and a loaded genVertexArraysOES entry point; if
// either is missing, every draw binds buffers and attributes directly.
bool useVAO() { return Configuration::getInstance()->supportsShareableVAO() && gl().genVertexArraysOES; }

void setCapability(GLenum capability, bool enabled) { GL::setCapability(capability, enabled); }

// The light uniform arrays every mesh command reuses (main thread only), sized to the configured
// maximum of each kind at each lit draw.
struct LightUniforms {
    std::vector<Vec3> dirColors, dirDirections;
    std::vector<Vec3> pointColors, pointPositions;
    std::vector<float> pointRangeInverses;
    std::vector<Vec3> spotColors, spotPositions, spotDirections;
    std::vector<float> spotInnerCos, spotOuterCos, spotRangeInverses;
};

// A function-local static, built on first use and reused by every lit draw, so its vectors keep
// their capacity across commands.
LightUniforms& lightUniforms() {
    static LightUniforms uniforms;
    return uniforms;
}

// A negative count becomes 0. Every slot is reset to T{}, so slots past the lights found in this
// draw never keep a previous command's values.
template <class T> void resetArray(std::vector<T>& values, int count) { values.assign(std::max(count, 0), T{}); }

// Colour bytes are scaled by intensity / 255: a colour of (255, 128, 0) at intensity 2 gives about
// (2.0, 1.0, 0.0).
Vec3 lightColor(const Light& light) {
    const float scale = light.intensity / 255.0f;
    return Vec3(light.displayedColor.r * scale, light.displayedColor.g * scale, light.displayedColor.b * scale);
}

Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

// Passes the first element's x as the start of size packed triples; it is only reached for kinds
// whose maximum is above 0, so values[0] exists.
void write3fv(GLProgram* program, const char* name, const std::vector<Vec3>& values) {
    program->setUniformLocationWith3fv(program->getUniformLocationForName(name), &values[0].x,
                                       static_cast<unsigned>(values.size()));
}

void write1fv(GLProgram* program, const char* name, const std::vector<float>& values) {
    program->setUniformLocationWith1fv(program->getUniformLocationForName(name), values.data(),
                                       static_cast<unsigned>(values.size()));
}

} // namespace

MeshCommand::MeshCommand() { _type = Type::MESH; }

void MeshCommand::init(float globalZOrder, std::uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, std::uint32_t vertexBuffer, std::uint32_t indexBuffer,
                       std::uint32_t primitive, std::uint32_t indexFormat, std::int64_t indexCount, const Mat4& mv,
                       std::uint32_t flags) {
    RenderCommand::init(globalZOrder, mv, flags);
    // A vertex array object records the attributes of this program state and these two buffers, so
    // only a change to one of them makes it stale; a new texture, blending or model-view leaves it
    // usable.
    if (glProgramState != _glProgramState || vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer) {
        releaseVAO(); // recorded for the old buffers and attributes
    }
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    // Everything preBatchDraw binds: commands that agree on it all can draw after one set-up.
    const auto state = reinterpret_cast<std::uintptr_t>(glProgramState);
    // The pointer is split into its low and high 32 bits, so the 28-byte record covers the whole
    // address. Depth, culling, colour and lights stay out of it, because batchDraw applies those
    // for each command.
    const std::uint32_t record[7] = {static_cast<std::uint32_t>(state),
                                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(state) >> 32),
                                     textureID,
                                     blendType.src,
                                     blendType.dst,
                                     vertexBuffer,
                                     indexBuffer};
    _materialID = XXH32(record, sizeof(record), 0);
}

void MeshCommand::applyRenderState() {
    // Saved before anything changes, so restoreRenderState puts back what the queue had set,
    // including switching off a test this command switched on.
    _savedCullFace = GL::isCapabilityEnabled(GL_CULL_FACE);
    _savedDepthTest = GL::isCapabilityEnabled(GL_DEPTH_TEST);
    _savedDepthWrite = GL::isDepthMaskEnabled();
    // Only ever switched on here: what the command does not ask for stays as the queue set it.
    if (_cullFaceEnabled && !_savedCullFace) {
        GL::setCapability(GL_CULL_FACE, true);
    }
    gl().cullFace(_cullFace);
    if (_depthTestEnabled && !_savedDepthTest) {
        GL::setCapability(GL_DEPTH_TEST, true);
    }
    if (_depthWriteEnabled && !_savedDepthWrite) {
        GL::depthMask(true);
    }
}

void MeshCommand::restoreRenderState() {
    setCapability(GL_CULL_FACE, _savedCullFace);
    setCapability(GL_DEPTH_TEST, _savedDepthTest);
    GL::depthMask(_savedDepthWrite);
}

void MeshCommand::releaseVAO() {
    if (_vao) {
        _vao.reset();
        GL::bindVAO(0);
    }
}

void MeshCommand::buildVAO() {
    releaseVAO();
    _vao = makeGLVertexArray();
    GL::bindVAO(_vao.get());
    gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // Recorded in the vertex array object, so the state cache's attribute flags are left alone. The
    // values go first: applying them brings the state's attribute flags up to date.
    _glProgramState->applyAttributes(false);
    // Read after applyAttributes, so the flags reflect the attributes just applied; each set bit
    // below kMaxVertexAttribs becomes an enabled array in the object.
    const std::uint32_t flags = _glProgramState->getVertexAttribsFlags();
    for (GLuint attribute = 0; attribute < GL::kMaxVertexAttribs; ++attribute) {
        if (flags & (1u << attribute)) {
            gl().enableVertexAttribArray(attribute);
        }
    }
    // The element buffer binding is stored in the vertex array object, so it is bound while the
    // object is.
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The object is unbound before the buffers, because unbinding the element buffer while the
    // object is bound would clear its recorded binding.
    GL::bindVAO(0);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::preBatchDraw() {
    if (!_glProgramState) {
        return;
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (useVAO() && !_vao) {
        buildVAO();
    }
    if (_vao) {
        GL::bindVAO(_vao.get());
    } else {
        gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::setUniforms() {
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize != 0 && _matrixPalette) {
        const float* palette = _matrixPalette;
        const auto rows = static_cast<unsigned>(_matrixPaletteSize);
        // The callback copies the pointer and the row count, not the rows, so the palette must
        // still hold its data when the uniform is applied; a size of 12 sends 12 vec4 rows, which
        // is 48 floats.
        _glProgramState->setUniformCallback("u_matrixPalette", [palette, rows](GLProgram* program, Uniform* uniform) {
            program->setUniformLocationWith4fv(uniform->location, palette, rows);
        });
    }
}

void MeshCommand::draw() {
    // The null offset reads from the start of the bound element buffer; the 64-bit count is
    // narrowed to GLsizei.
    gl().drawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
}

void MeshCommand::batchDraw(const RenderPass& pass) {
    if (!_glProgramState) {
        return;
    }
    // setUniforms stores values, applyUniforms sends them, and only then are the light uniforms
    // written straight to the program, so the no-normals path can override the u_color just sent.
    applyRenderState();
    setUniforms();
    _glProgramState->applyGLProgram(_mv, pass);
    _glProgramState->applyUniforms();
    // With no lights in the pass, nothing light-related is written and u_color stays the plain
    // display colour.
    if (pass.lightCount > 0) {
        setLightUniforms(pass);
    }
    draw();
}

void MeshCommand::postBatchDraw() {
    restoreRenderState();
    if (_vao) {
        GL::bindVAO(0);
    } else {
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::execute(const RenderPass& pass) {
    if (!_glProgramState) {
        return;
    }
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    GL::bindVAO(0); // the attribute pointers below are for this command's buffer
    gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    setUniforms();
    _glProgramState->apply(_mv, pass);
    if (pass.lightCount > 0) {
        setLightUniforms(pass);
    }
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    draw();
    restoreRenderState();
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::setLightUniforms(const RenderPass& pass) {
    GLProgram* program = _glProgramState->getGLProgram();
    if (!program) {
        return;
    }
    const auto lights = [&pass] { return std::span<const Light>(pass.lights, pass.lightCount); };
    // A light takes part when it is enabled and its flag shares a bit with the mask: flag 0b0100
    // takes part with mask 0b0110, but not with mask 0b0011.
    const auto participates = [this](const Light& light) {
        return light.enabled && (light.lightFlag & _lightMask) != 0;
    };

    const bool hasNormals =
        (_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) != 0;
    if (!hasNormals) {
        // Without normals only ambient light applies; with none the mesh is drawn black.
        Vec3 ambient;
        for (const Light& light : lights()) {
            if (participates(light) && light.type == LightType::AMBIENT) {
                ambient = ambient + lightColor(light);
            }
        }
        // The ambient sum scales the display colour channel by channel and leaves alpha untouched:
        // display (1, 0.5, 1, 1) under ambient (0.5, 0.5, 0.5) is drawn as (0.5, 0.25, 0.5, 1).
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"),
                                          _displayColor.x * ambient.x, _displayColor.y * ambient.y,
                                          _displayColor.z * ambient.z, _displayColor.w);
        return;
    }

    const Configuration* configuration = Configuration::getInstance();
    const int maxDirectional = configuration->getMaxDirectionalLights();
    const int maxPoint = configuration->getMaxPointLights();
    const int maxSpot = configuration->getMaxSpotLights();
    LightUniforms& u = lightUniforms();
    resetArray(u.dirColors, maxDirectional);
    resetArray(u.dirDirections, maxDirectional);
    resetArray(u.pointColors, maxPoint);
    resetArray(u.pointPositions, maxPoint);
    resetArray(u.pointRangeInverses, maxPoint);
    resetArray(u.spotColors, maxSpot);
    resetArray(u.spotPositions, maxSpot);
    resetArray(u.spotDirections, maxSpot);
    resetArray(u.spotInnerCos, maxSpot);
    resetArray(u.spotOuterCos, maxSpot);
    resetArray(u.spotRangeInverses, maxSpot);

    int directional = 0;
    int point = 0;
    int spot = 0;
    Vec3 ambient;
    // Lights fill slots in pass order, and once a kind's maximum is reached, further lights of
    // that kind are skipped. Ambient lights have no cap: all of them are summed.
    for (const Light& light : lights()) {
        if (!participates(light)) {
            continue;
        }
        switch (light.type) {
        case LightType::DIRECTIONAL:
            if (directional < maxDirectional) {
                u.dirColors[directional] = lightColor(light);
                u.dirDirections[directional] = normalized(light.getDirectionInWorld());
                ++directional;
            }
            break;
        case LightType::POINT:
            if (point < maxPoint) {
                u.pointColors[point] = lightColor(light);
                u.pointPositions[point] = light.getPositionInWorld();
                u.pointRangeInverses[point] = 1.0f / light.range;
                ++point;
            }
            break;
        case LightType::SPOT:
            if (spot < maxSpot) {
                u.spotColors[spot] = lightColor(light);
                u.spotPositions[spot] = light.getPositionInWorld();
                u.spotDirections[spot] = normalized(light.getDirectionInWorld());
                u.spotInnerCos[spot] = light.innerAngleCos;
                u.spotOuterCos[spot] = light.outerAngleCos;
                u.spotRangeInverses[spot] = 1.0f / light.range;
                ++spot;
            }
            break;
        case LightType::AMBIENT:
            ambient = ambient + lightColor(light);
            break;
        }
    }

    // A kind whose maximum is 0 writes nothing, which also keeps write3fv and write1fv from
    // reading an empty array.
    if (maxDirectional > 0) {
        write3fv(program, "u_DirLightSourceColor", u.dirColors);
        write3fv(program, "u_DirLightSourceDirection", u.dirDirections);
    }
    if (maxPoint > 0) {
        write3fv(program, "u_PointLightSourceColor", u.pointColors);
        write3fv(program, "u_PointLightSourcePosition", u.pointPositions);
        write1fv(program, "u_PointLightSourceRangeInverse", u.pointRangeInverses);
    }
    if (maxSpot > 0) {
        write3fv(program, "u_SpotLightSourceColor", u.spotColors);
        write3fv(program, "u_SpotLightSourcePosition", u.spotPositions);
        write3fv(program, "u_SpotLightSourceDirection", u.spotDirections);
        write1fv(program, "u_SpotLightSourceInnerAngleCos", u.spotInnerCos);
        write1fv(program, "u_SpotLightSourceOuterAngleCos", u.spotOuterCos);
        write1fv(program, "u_SpotLightSourceRangeInverse", u.spotRangeInverses);
    }
    // Written on every lit draw with normals, even when no ambient light took part.
    program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"), ambient.x,
                                      ambient.y, ambient.z);
}

} // namespace gale
