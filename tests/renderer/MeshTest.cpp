// Triangles, mesh and primitive commands through the renderer on the headless context: pixels for
// what is drawn, the GL call recorder for how the draws were set up, GL queries for restored state.
#include "renderer/MeshCommand.h"

#include "support/GLRecorder.h"
#include "renderer/GLStateCache.h"
#include "support/RendererGLTest.h"
#include "core/Log.h"
#include "core/Mat4.h"
#include "renderer/Light.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderPass.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

namespace gale {
namespace {

using test::GLRecorder;
using test::Rgba;

constexpr Color4B kWhite{255, 255, 255, 255};

// Four clip-space corners in quad order (tl, bl, tr, br) and the two triangles over them.
std::vector<V3F_C4B_T2F> rectVertices(float x1, float y1, float x2, float y2, Color4B colour = kWhite) {
    return {{{x1, y2, 0}, colour, {0, 0}}, {{x1, y1, 0}, colour, {0, 1}},
            {{x2, y2, 0}, colour, {1, 0}}, {{x2, y1, 0}, colour, {1, 1}}};
}
const std::vector<std::uint16_t> kRectIndices = {0, 1, 2, 3, 2, 1};

std::vector<std::string> drawCalls(const GLRecorder& recorder) {
    std::vector<std::string> draws;
    for (const std::string& call : recorder.calls()) {
        if (call.rfind("drawElements", 0) == 0 || call.rfind("drawArrays", 0) == 0) {
            draws.push_back(call);
        }
    }
    return draws;
}

class MeshTest : public test::RendererGLTest {
protected:
    void SetUp() override {
        RendererGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        state = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
        ASSERT_NE(state, nullptr);
        red = texture({255, 0, 0, 255});
        green = texture({0, 255, 0, 255});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        renderer.reset();
        for (GLuint name : textures) {
            GL::deleteTexture(name);
        }
        detail::setLogObserver({});
        RendererGLTest::TearDown();
    }

    GLuint texture(Color4B colour) {
        GLuint name = 0;
        glGenTextures(1, &name);
        GL::bindTexture2D(name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        textures.push_back(name);
        return name;
    }

    // A triangles command over the fixture-owned vertices and indices.
    TrianglesCommand* triangles(GLuint tex, std::vector<V3F_C4B_T2F> verts, std::vector<std::uint16_t> indices) {
        vertexData.push_back(std::make_unique<std::vector<V3F_C4B_T2F>>(std::move(verts)));
        indexData.push_back(std::make_unique<std::vector<std::uint16_t>>(std::move(indices)));
        auto command = std::make_unique<TrianglesCommand>();
        TrianglesCommand::Triangles t;
        t.verts = vertexData.back()->data();
        t.indices = indexData.back()->data();
        t.vertCount = static_cast<std::int64_t>(vertexData.back()->size());
        t.indexCount = static_cast<std::int64_t>(indexData.back()->size());
        command->init(0, tex, state, BlendFunc::DISABLE, t, Mat4(), 0);
        commands.push_back(std::move(command));
        return static_cast<TrianglesCommand*>(commands.back().get());
    }
    QuadCommand* quad(GLuint tex, float x1, float y1, float x2, float y2) {
        const std::vector<V3F_C4B_T2F> v = rectVertices(x1, y1, x2, y2);
        quadData.push_back(std::make_unique<V3F_C4B_T2F_Quad>(V3F_C4B_T2F_Quad{v[0], v[1], v[2], v[3]}));
        auto command = std::make_unique<QuadCommand>();
        command->init(0, tex, state, BlendFunc::DISABLE, quadData.back().get(), 1, Mat4(), 0);
        commands.push_back(std::move(command));
        return static_cast<QuadCommand*>(commands.back().get());
    }

    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;
    GLuint red = 0, green = 0;
    std::vector<GLuint> textures;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F>>> vertexData;
    std::vector<std::unique_ptr<std::vector<std::uint16_t>>> indexData;
    std::vector<std::unique_ptr<V3F_C4B_T2F_Quad>> quadData;
    std::vector<std::unique_ptr<RenderCommand>> commands;
};

// Two triangles commands of one material share a draw between quads; the second one's indices
// (0..3 of its own vertices) reach its own corner only if they were rebased onto the batch.
TEST_F(MeshTest, TrianglesBatchWithRebasedIndicesBetweenQuads) {
    renderer->addCommand(quad(red, -1, 0, 0, 1));                                   // top left
    renderer->addCommand(triangles(green, rectVertices(0, 0, 1, 1), kRectIndices));  // top right
    renderer->addCommand(triangles(green, rectVertices(-1, -1, 0, 0), kRectIndices)); // bottom left
    renderer->addCommand(quad(red, 0, -1, 1, 0));                                   // bottom right
    GLRecorder recorder(true);
    renderer->clearDrawStats();
    renderer->render(RenderPass::none());
    EXPECT_EQ(drawCalls(recorder), (std::vector<std::string>{"drawElements 4 6 5123 0", "drawElements 4 12 5123 0",
                                                             "drawElements 4 6 5123 0"}));
    EXPECT_EQ(renderer->getDrawnVertices(), 24);
    EXPECT_EQ(pixel(16, 16), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 16), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(16, 48), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(48, 48), (Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(MeshTest, TrianglesBeyondTheBatchAreSplitOrRefused) {
    std::vector<std::string> logged;
    detail::setLogObserver([&logged](std::string_view line) { logged.emplace_back(line); });
    const int indexCapacity = Renderer::INDEX_VBO_SIZE;

    // More indices than the batch holds: whole triangles per run, each drawn from the start.
    std::vector<std::uint16_t> many;
    while (static_cast<int>(many.size()) < indexCapacity + 6) {
        many.insert(many.end(), kRectIndices.begin(), kRectIndices.end());
    }
    renderer->addCommand(triangles(green, rectVertices(-1, -1, 1, 1), many));
    {
        GLRecorder recorder(true);
        renderer->render(RenderPass::none());
        EXPECT_EQ(drawCalls(recorder), (std::vector<std::string>{"drawElements 4 " + std::to_string(indexCapacity) +
                                                                     " 5123 0",
                                                                 "drawElements 4 6 5123 0"}));
    }
    EXPECT_EQ(pixel(32, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(logged.empty());

    // More vertices than 16-bit indices reach, or an index past the command's own vertices: refused.
    std::vector<V3F_C4B_T2F> tooMany(Renderer::VBO_SIZE + 1);
    renderer->addCommand(triangles(red, tooMany, kRectIndices));
    renderer->addCommand(triangles(red, rectVertices(-1, -1, 1, 1), {0, 1, 4}));
    renderer->addCommand(triangles(red, rectVertices(-1, -1, 1, 1), {}));
    GLRecorder recorder(true);
    renderer->render(RenderPass::none());
    EXPECT_TRUE(drawCalls(recorder).empty());
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("65537 vertices"), std::string::npos);
    EXPECT_NE(logged[1].find("indexes vertex 4 of 4"), std::string::npos);
    EXPECT_EQ(pixel(32, 32), (Rgba{0, 255, 0, 255}));
}

// A mesh in its own buffers, drawn with a 3-D program of the program cache.
class MeshCommandTest : public MeshTest {
protected:
    struct Vertex {
        float position[3];
        float normal[3];
    };

    void SetUp() override {
        MeshTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const Vertex verts[4] = {{{-1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}},
                                 {{1, -1, 0}, {0, 0, 1}}};
        ASSERT_TRUE(vertices.init(sizeof(Vertex), 4, verts));
        ASSERT_TRUE(indices.init(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6, kRectIndices.data()));
    }
    void TearDown() override {
        for (GLProgramState* s : states) {
            s->release();
        }
        MeshTest::TearDown();
    }

    // A program state of its own (mesh commands write "u_color" into it), fed from the vertex buffer.
    GLProgramState* meshState(const char* programKey, bool withNormals) {
        auto* s = new GLProgramState();
        s->init(GLProgramCache::getInstance()->getGLProgram(programKey));
        s->setVertexAttribPointer("a_position", 3, GL_FLOAT, false, sizeof(Vertex), nullptr);
        if (withNormals) {
            s->setVertexAttribPointer("a_normal", 3, GL_FLOAT, false, sizeof(Vertex),
                                      reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        }
        states.push_back(s);
        return s;
    }
    MeshCommand* mesh(GLProgramState* s, Vec4 colour = Vec4{1, 1, 1, 1}) {
        auto command = std::make_unique<MeshCommand>();
        command->init(0, 0, s, BlendFunc::DISABLE, vertices.getVBO(), indices.getVBO(), GL_TRIANGLES,
                      GL_UNSIGNED_SHORT, 6, Mat4(), 0);
        command->setDisplayColor(colour);
        commands.push_back(std::move(command));
        return static_cast<MeshCommand*>(commands.back().get());
    }

    VertexBuffer vertices;
    IndexBuffer indices;
    std::vector<GLProgramState*> states;
};

// The set-up (binding the vertex array object, or the buffers without one) happens once per run of
// one material; each command draws; GL state goes back when the run ends.
TEST_F(MeshCommandTest, MeshCommandsOfOneMaterialShareOneSetUp) {
    GLProgramState* s = meshState(kShader3DPosition, false);
    struct Case {
        const char* name;
        bool sameMaterial;
        bool skipSecond;
        int setUps;   // bindings of a mesh's vertex array object
        int restores; // vertex array object unbound after a run
    };
    const Case cases[] = {
        {"one material", true, false, 1, 1},
        {"two materials", false, false, 2, 2},
        {"second skips batching", true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshCommand* first = mesh(s);
        first->setDepthTestEnabled(true);
        first->setDepthWriteEnabled(true);
        MeshCommand* second = mesh(c.sameMaterial ? s : meshState(kShader3DPosition, false));
        second->setSkipBatching(c.skipSecond);
        ASSERT_EQ(first->getMaterialID() == second->getMaterialID(), c.sameMaterial);
        renderer->addCommand(first);
        renderer->addCommand(second);
        first->preBatchDraw(); // builds the vertex array objects up front, so the recording shows binds only
        first->postBatchDraw();
        second->preBatchDraw();
        second->postBatchDraw();

        GL::setCapability(GL_DEPTH_TEST, false);
        GL::depthMask(false);
        GLRecorder recorder(true);
        renderer->clearDrawStats();
        renderer->render(RenderPass::none());
        std::vector<std::string> sequence;
        for (const std::string& call : recorder.calls()) {
            if (call.rfind("bindVertexArrayOES", 0) == 0 || call.rfind("drawElements", 0) == 0 ||
                call.rfind("bindBuffer 34962", 0) == 0) {
                sequence.push_back(call);
            }
        }
        int setUps = 0, draws = 0, restores = 0;
        for (const std::string& call : sequence) {
            if (call.rfind("drawElements", 0) == 0) {
                ++draws;
            } else if (call == "bindVertexArrayOES 0") {
                restores += draws > 0 ? 1 : 0;
            } else if (call.rfind("bindVertexArrayOES", 0) == 0) {
                ++setUps;
            }
        }
        if (c.skipSecond) {
            // Drawn alone: from its own buffers with no vertex array object.
            EXPECT_EQ(recorder.count("bindBuffer 34962 " + std::to_string(vertices.getVBO())), 1);
        }
        EXPECT_EQ(setUps, c.setUps);
        EXPECT_EQ(draws, 2);
        EXPECT_GE(restores, c.restores);
        EXPECT_EQ(renderer->getDrawnBatches(), 2);
        EXPECT_EQ(renderer->getDrawnVertices(), 12);
        // The first command turned depth testing on; the end of the run put it back.
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_FALSE);
        EXPECT_TRUE(expectNoGLError());
    }
}

// A quad facing the viewer under an ambient and a directional light: u_color x (ambient + directional).
// The point and spot lights sit far off with a short range, so they add nothing; a second directional
// light is beyond the configured maximum of one.
TEST_F(MeshCommandTest, LitQuadMatchesTheLightingSum) {
    std::vector<Light> lights(5);
    lights[0].type = LightType::AMBIENT;
    lights[0].displayedColor = {51, 51, 51}; // 0.2
    lights[1].type = LightType::DIRECTIONAL; // shines along -z onto the quad's +z normal
    lights[1].displayedColor = {128, 64, 200};
    lights[1].intensity = 0.5f;
    lights[2].type = LightType::POINT;
    lights[2].range = 1;
    Mat4::createTranslation(500, 500, 500, &lights[2].nodeToWorld);
    lights[3].type = LightType::SPOT;
    lights[3].range = 50;
    lights[3].innerAngleCos = 0.9f;
    lights[3].outerAngleCos = 0.5f;
    Mat4::createTranslation(-500, 500, 500, &lights[3].nodeToWorld);
    lights[4].type = LightType::DIRECTIONAL;
    RenderPass pass = RenderPass::none();
    pass.lights = lights.data();
    pass.lightCount = lights.size();

    MeshCommand* lit = mesh(meshState(kShader3DPositionNormal, true), Vec4{1.0f, 0.5f, 1.0f, 1.0f});
    renderer->addCommand(lit);
    renderer->render(pass);
    const float expected[3] = {1.0f * (0.2f + 128 / 255.f * 0.5f), 0.5f * (0.2f + 64 / 255.f * 0.5f),
                               1.0f * (0.2f + 200 / 255.f * 0.5f)};
    const Rgba probe = pixel(20, 44);
    EXPECT_NEAR(probe.r, expected[0] * 255, 2);
    EXPECT_NEAR(probe.g, expected[1] * 255, 2);
    EXPECT_NEAR(probe.b, expected[2] * 255, 2);
    const GLuint program = lit->getGLProgramState()->getGLProgram()->getProgram();
    GLfloat value[3] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "u_SpotLightSourceRangeInverse"), value);
    EXPECT_FLOAT_EQ(value[0], 0.02f);
    glGetUniformfv(program, glGetUniformLocation(program, "u_DirLightSourceColor"), value);
    EXPECT_FLOAT_EQ(value[0], 128 / 255.f * 0.5f) << "the first directional light";

    // Without normals only ambient light counts: display colour x ambient; none at all draws black.
    MeshCommand* flat = mesh(meshState(kShader3DPosition, false), Vec4{1.0f, 0.5f, 1.0f, 1.0f});
    renderer->addCommand(flat);
    renderer->render(pass);
    EXPECT_EQ(pixel(20, 44), (Rgba{51, 26, 51, 255}));
    lights[0].enabled = false;
    renderer->addCommand(flat);
    renderer->render(pass);
    EXPECT_EQ(pixel(20, 44), (Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(expectNoGLError());
}

// A 32-bit index buffer drawn from index 10 starts 40 bytes in; a range past its end is refused.
TEST_F(MeshTest, IndexedPrimitiveDrawsFromItsStartIndex) {
    VertexBuffer vertices;
    const std::vector<V3F_C4B_T2F> corners = rectVertices(-1, -1, 1, 1);
    ASSERT_TRUE(vertices.init(sizeof(V3F_C4B_T2F), 4, corners.data()));
    std::vector<std::uint32_t> indexValues(10, 0);
    indexValues.insert(indexValues.end(), {0, 1, 2, 3, 2, 1});
    IndexBuffer indices;
    ASSERT_TRUE(indices.init(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 16, indexValues.data()));
    EXPECT_EQ(indices.getSizePerIndex(), 4);
    VertexStreamSet streams;
    ASSERT_TRUE(streams.setStream({&vertices, false, 0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3}));
    ASSERT_TRUE(streams.setStream({&vertices, true, 12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4}));
    ASSERT_TRUE(streams.setStream({&vertices, false, 16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2}));
    EXPECT_FALSE(streams.setStream({&vertices, false, 0, 16, GL_FLOAT, 3}));

    IndexedPrimitive primitive(&streams, &indices, 10, 6, GL_TRIANGLES);
    PrimitiveDrawCommand command;
    command.init(0, green, state, BlendFunc::DISABLE, &primitive, Mat4(), 0);
    IndexedPrimitive pastTheEnd(&streams, &indices, 12, 6, GL_TRIANGLES);
    PrimitiveDrawCommand refused;
    refused.init(0, red, state, BlendFunc::DISABLE, &pastTheEnd, Mat4(), 0);
    renderer->addCommand(&command);
    renderer->addCommand(&refused);
    GLRecorder recorder(true);
    renderer->clearDrawStats();
    renderer->render(RenderPass::none());
    EXPECT_EQ(drawCalls(recorder), (std::vector<std::string>{"drawElements 4 6 5125 40"}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 6);
    EXPECT_EQ(pixel(32, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(expectNoGLError());

    // Without GL_OES_element_index_uint, ES 2 draws no 32-bit indices: such a buffer is refused.
    detail::GPUFacts facts;
    facts.extensions = "GL_OES_vertex_array_object";
    facts.maxTextureSize = 4096;
    facts.maxTextureUnits = 16;
    detail::recordGPUInfo(*Configuration::getInstance(), facts);
    IndexBuffer wide;
    EXPECT_FALSE(wide.init(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 16, indexValues.data()));
    IndexBuffer narrow;
    EXPECT_TRUE(narrow.init(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 16, indexValues.data()));
}

} // namespace
} // namespace gale
