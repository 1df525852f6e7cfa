// Render queues, commands and batching on the headless context: pixels for what is drawn, the GL
// call recorder for how many draws it took, and GL state queries for what is restored.
#include "renderer/Renderer.h"
#include "renderer/GLOffscreen.h"
#include "renderer/GLStateCache.h"

#include "support/GLRecorder.h"
#include "support/RendererGLTest.h"
#include "core/Geometry.h"
#include "core/Mat4.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderPass.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace gale {
namespace {

using test::GLRecorder;
using test::Rgba;

// The pass the test draws with, as a scene builds one for its default camera: a 100 x 100 window and
// an identity view (depth in view is minus the transform's z). The no-MVP program ignores the matrices.
RenderPass defaultCameraPass() {
    RenderPass pass;
    pass.viewportSize = Size(100.0f, 100.0f);
    pass.isDefaultCamera = true;
    return pass;
}

// A quad in clip space (the no-MVP program with no director draws positions as they are).
V3F_C4B_T2F_Quad clipQuad(float x1, float y1, float x2, float y2) {
    V3F_C4B_T2F_Quad q;
    const Color4B white{255, 255, 255, 255};
    // Corners run tl (x1,y2), bl (x1,y1), tr (x2,y2), br (x2,y1), with texture v 0 at the top edge
    // and 1 at the bottom. Every vertex is opaque white, so the texture's colour comes through
    // unchanged.
    q.tl = {{x1, y2, 0}, white, {0, 0}};
    q.bl = {{x1, y1, 0}, white, {0, 1}};
    q.tr = {{x2, y2, 0}, white, {1, 0}};
    q.br = {{x2, y1, 0}, white, {1, 1}};
    return q;
}

// Fixture over the headless GL test base. It owns one renderer with the default-camera pass begun,
// three 1x1 solid textures, and every command and quad array a test hands to the renderer. The raw
// pointers the renderer queues therefore stay valid until TearDown.
class RendererTest : public test::RendererGLTest {
protected:
    void SetUp() override {
        RendererGLTest::SetUp();
        // When the base has skipped the test, no renderer, state or texture is made.
        if (IsSkipped()) {
            return;
        }
        makeRenderer();
        state = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
        ASSERT_NE(state, nullptr);
        red = texture({255, 0, 0, 255});
        green = texture({0, 255, 0, 255});
        blue = texture({0, 0, 255, 255});
        // Each test starts from an opaque black target, so a pixel that no quad covered reads back
        // as black.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // The renderer goes first, so it is gone before the textures its last frame drew with are
        // deleted.
        renderer.reset();
        for (GLuint name : textures) {
            GL::deleteTexture(name);
        }
        RendererGLTest::TearDown();
    }

    void makeRenderer() {
        renderer.reset();
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        renderer->beginPass(defaultCameraPass());
    }

    // A 1x1 texture of one colour, nearest filtering.
    GLuint texture(Color4B colour) {
        GLuint name = 0;
        glGenTextures(1, &name);
        GL::bindTexture2D(name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Every name is recorded so TearDown deletes it.
        textures.push_back(name);
        return name;
    }

    // One command of `count` copies of the quad, kept alive by the fixture. In world space the
    // renderer copies the quads as they stand, as it does a sprite's.
    QuadCommand* quad(float z, GLuint tex, const V3F_C4B_T2F_Quad& q, int count = 1,
                      BlendFunc blend = BlendFunc::DISABLE, GLProgramState* programState = nullptr,
                      bool worldSpace = false) {
        // Each quad array lives in its own heap vector. Growing quadData therefore moves only the
        // unique_ptr, and the data() pointer passed to init stays valid while the renderer holds
        // it.
        quadData.push_back(std::make_unique<std::vector<V3F_C4B_T2F_Quad>>(count, q));
        commands.push_back(std::make_unique<QuadCommand>());
        auto* command = static_cast<QuadCommand*>(commands.back().get());
        command->setQuadsInWorldSpace(worldSpace);
        // A null programState falls back to the fixture's no-MVP state.
        command->init(z, tex, programState ? programState : state, blend, quadData.back()->data(), count, Mat4(), 0);
        return command;
    }
    CustomCommand* custom(float z, std::vector<std::string>* order, std::string name, std::uint32_t flags = 0,
                          float zTranslation = 0.0f) {
        commands.push_back(std::make_unique<CustomCommand>());
        auto* command = static_cast<CustomCommand*>(commands.back().get());
        Mat4 mv;
        // m[14] is the z translation of the column-major matrix. A 3D command's depth is taken
        // from it, negated, in the pass view.
        mv.m[14] = zTranslation;
        command->init(z, mv, flags);
        // The name is captured by value and order by pointer, so the name is appended only when
        // the renderer runs the command. The vector must therefore outlive the render.
        command->func = [order, name] { order->push_back(name); };
        return command;
    }

    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;
    GLuint red = 0, green = 0, blue = 0;
    std::vector<GLuint> textures;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F_Quad>>> quadData;
    std::vector<std::unique_ptr<RenderCommand>> commands;
};

const V3F_C4B_T2F_Quad kFull = clipQuad(-1, -1, 1, 1);
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// Expected order traced: Z -5 and -1 come first. Then come Z 0's 3D commands: the opaque one
// before the transparent ones, which run far to near ("far" at depth 50 before "near" at depth
// 10). Then come Z 0's 2D commands in the order added, the NaN-Z command after them, and Z +1
// last.
TEST_F(RendererTest, ListsDrawInZOrderThen3DOpaqueTransparentAndInsertionOrder) {
    std::vector<std::string> order;
    const std::uint32_t as3D = RenderCommand::FLAGS_RENDER_AS_3D;
    renderer->addCommand(custom(1, &order, "+1"));
    renderer->addCommand(custom(0, &order, "2d-a"));
    renderer->addCommand(custom(0, &order, "near", as3D, -10)); // depth 10
    renderer->addCommand(custom(-1, &order, "-1"));
    renderer->addCommand(custom(0, &order, "far", as3D, -50)); // depth 50
    renderer->addCommand(custom(0, &order, "2d-b"));
    renderer->addCommand(custom(-5, &order, "-5"));
    CustomCommand* opaque = custom(0, &order, "opaque", as3D, -1);
    opaque->setTransparent(false);
    renderer->addCommand(opaque);
    // A NaN global Z ends up after the Z 0 2D commands and before Z +1.
    renderer->addCommand(custom(std::numeric_limits<float>::quiet_NaN(), &order, "nan"));
    renderer->render();
    EXPECT_EQ(order, (std::vector<std::string>{"-5", "-1", "opaque", "far", "near", "2d-a", "2d-b", "nan", "+1"}));

    // The queues were emptied: a second frame draws nothing.
    order.clear();
    renderer->render();
    EXPECT_TRUE(order.empty());
}

TEST_F(RendererTest, DepthIsTakenInThePassViewAndInitWithout3DFlagResetsIt) {
    std::vector<std::string> order;
    CustomCommand* command = custom(0, &order, "x", RenderCommand::FLAGS_RENDER_AS_3D, -30);
    EXPECT_TRUE(command->is3D());
    RenderPass pass = defaultCameraPass();
    // The command's model z is -30 and the view shifts by -100, so its view z is -130 and its
    // depth 130.
    Mat4::createTranslation(0.0f, 0.0f, -100.0f, &pass.view); // a camera at z = 100
    renderer->addCommand(command);
    renderer->render(pass);
    EXPECT_FLOAT_EQ(command->getDepth(), 130.0f);
    // Re-initing with flags 0 clears the 3D flag and the stored depth.
    command->init(0, Mat4(), 0);
    EXPECT_FALSE(command->is3D());
    EXPECT_EQ(command->getDepth(), 0.0f);
}

TEST_F(RendererTest, HigherGlobalZDrawsOnTopWhateverTheOrderAdded) {
    // Red at Z 1 covers the whole target over green (Z 0) and blue (Z -1). Both probes therefore
    // read red, though red was added first.
    renderer->addCommand(quad(1, red, kFull));
    renderer->addCommand(quad(0, green, kFull));
    renderer->addCommand(quad(-1, blue, clipQuad(-1, -1, 1, 1)));
    // At Z 0 the later command draws over the earlier one: blue on the left half.
    renderer->addCommand(quad(0, blue, clipQuad(-1, -1, 0, 1)));
    renderer->render();
    EXPECT_EQ(pixel(48, 32), kRed);
    EXPECT_EQ(pixel(16, 32), kRed);
    EXPECT_TRUE(expectNoGLError());

    // Second frame, without red: the full green quad and the left-half blue quad share Z 0 and
    // draw in the order added, so blue shows only on the left.
    renderer->addCommand(quad(0, green, kFull));
    renderer->addCommand(quad(0, blue, clipQuad(-1, -1, 0, 1)));
    renderer->render();
    EXPECT_EQ(pixel(16, 32), kBlue);
    EXPECT_EQ(pixel(48, 32), kGreen);
}

TEST_F(RendererTest, QuadsSharingAMaterialGoOutInOneDrawCall) {
    GLProgramState* other = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColor);
    ASSERT_NE(other, nullptr);
    // A state of its own with a uniform value: material id 0, never merged.
    GLProgram* uColour = GLProgramCache::getInstance()->getGLProgram(kShaderPositionTextureUColor);
    ASSERT_NE(uColour, nullptr);
    // Built by hand rather than taken from the cache, and released at the end of the test.
    auto* withUniform = new GLProgramState();
    withUniform->init(uColour);
    withUniform->setUniformVec4("u_color", Vec4(1, 1, 1, 1));

    struct Case {
        const char* name;
        int breakAt;              // command index whose material differs (-1: none)
        const char* change;       // what differs
        std::vector<int> draws;   // indices per draw call
    };
    // Ten one-quad commands of 6 indices each make 60. Breaking at index 4 gives quads 0-3 (24),
    // quad 4 alone (6) and quads 5-9 (30). A custom command before quad 4 only splits the run, so
    // quad 4 joins the last five (24, 36).
    const std::vector<Case> cases = {
        {"one material", -1, "", {60}},
        {"texture change", 4, "texture", {24, 6, 30}},
        {"blend change", 4, "blend", {24, 6, 30}},
        {"program change", 4, "program", {24, 6, 30}},
        {"custom between", 4, "custom", {24, 36}},
        {"uniform state", 4, "uniform", {24, 6, 30}},
    };
    // Quads in a node's space, and sprites' quads kept in world space (which take a shorter way).
    for (const bool worldSpace : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (worldSpace ? ", world space" : ""));
        std::vector<std::string> order;
        for (int i = 0; i < 10; ++i) {
            const bool differs = i == c.breakAt;
            const std::string change = differs ? c.change : "";
            if (change == "custom") {
                renderer->addCommand(custom(0, &order, "custom"));
            }
            renderer->addCommand(quad(0, change == "texture" ? blue : red, kFull, 1,
                                      change == "blend" ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::DISABLE,
                                      change == "program" ? other : change == "uniform" ? withUniform : nullptr,
                                      worldSpace));
        }
        GLRecorder recorder(true);
        // The renderer is reused across cases, so the stats are zeroed to make the batch and
        // vertex counts cover this frame only.
        renderer->clearDrawStats();
        renderer->render();
        std::vector<int> draws;
        for (const std::string& call : recorder.calls()) {
            // A recorded draw reads "drawElements mode count type offset". The count begins after
            // the space that follows the mode, which is searched for from position 13, just past
            // "drawElements ".
            if (call.rfind("drawElements", 0) == 0) {
                draws.push_back(std::stoi(call.substr(call.find(' ', 13) + 1)));
            }
        }
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(renderer->getDrawnBatches(), static_cast<std::int64_t>(c.draws.size()));
        // The vertex counter totals 60 in every case, however the quads were split.
        EXPECT_EQ(renderer->getDrawnVertices(), 60);
        EXPECT_TRUE(expectNoGLError());
    }
    withUniform->release();
}

TEST_F(RendererTest, BatchCapacityIsNeverOverrun) {
    struct Case {
        const char* name;
        std::vector<int> commandQuads;
        int sprites; // single world-space quads after them
        std::vector<int> draws;
    };
    const int full = Renderer::QUAD_CAPACITY;
    // With full = QUAD_CAPACITY: a command that would overrun a part-filled batch flushes it and
    // starts the next, so full-1 then 2 gives (full-1)*6 and 12. A command larger than a batch is
    // cut at the capacity, so full+3 gives full*6 and 18. Single world-space quads top a batch up
    // exactly, so 5 then full sprites gives full*6 and 30.
    const std::vector<Case> cases = {
        {"full batch plus one", {full, 1}, 0, {full * 6, 6}},
        {"one command larger than the batch", {full + 3}, 0, {full * 6, 18}},
        {"two commands across the edge", {full - 1, 2}, 0, {(full - 1) * 6, 12}},
        {"sprites across the edge", {}, full + 2, {full * 6, 12}},
        {"sprites after a part-filled batch", {5}, full, {full * 6, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int count : c.commandQuads) {
            renderer->addCommand(quad(0, green, clipQuad(-1, -1, 0, 0), count));
        }
        for (int i = 0; i < c.sprites; ++i) {
            renderer->addCommand(quad(0, green, clipQuad(-1, -1, 0, 0), 1, BlendFunc::DISABLE, nullptr, true));
        }
        GLRecorder recorder(true);
        renderer->render();
        EXPECT_EQ(recorder.count("drawElements"), static_cast<int>(c.draws.size()));
        // Same material on both sides of a capacity flush: applied once.
        EXPECT_LE(recorder.count("useProgram"), 1);
        int i = 0;
        for (const std::string& call : recorder.calls()) {
            if (call.rfind("drawElements", 0) == 0 && i < static_cast<int>(c.draws.size())) {
                // The prefix holds mode 4 (GL_TRIANGLES), the index count and type 5123
                // (GL_UNSIGNED_SHORT). The last field is the byte offset into the index buffer.
                EXPECT_EQ(call.substr(0, call.rfind(' ')), "drawElements 4 " + std::to_string(c.draws[i++]) + " 5123");
                EXPECT_EQ(call.substr(call.rfind(' ') + 1), "0"); // each batch starts at its beginning
            }
        }
    }
    EXPECT_EQ(pixel(16, 48), kGreen);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(RendererTest, SkipBatchingDrawsTheCommandAlone) {
    for (const bool worldSpace : {false, true}) {
        SCOPED_TRACE(worldSpace ? "world space" : "node space");
        renderer->addCommand(quad(0, red, kFull, 1, BlendFunc::DISABLE, nullptr, worldSpace));
        // The flag on the middle one of three same-material quads keeps it out of both neighbours'
        // batches. No two merge, so three draws go out in either space.
        QuadCommand* alone = quad(0, red, kFull, 1, BlendFunc::DISABLE, nullptr, worldSpace);
        alone->setSkipBatching(true);
        renderer->addCommand(alone);
        renderer->addCommand(quad(0, red, kFull, 1, BlendFunc::DISABLE, nullptr, worldSpace));
        GLRecorder recorder(true);
        renderer->render();
        EXPECT_EQ(recorder.count("drawElements"), 3);
    }
}

TEST_F(RendererTest, GroupDrawsInPlaceAndRestoresTheDepthState) {
    std::vector<std::string> order;
    GroupCommand group(renderer.get());
    group.init(0);
    renderer->addCommand(custom(0, &order, "before"));
    renderer->addCommand(&group);
    // Commands added between pushGroup and popGroup go to the group's own queue. The group command
    // itself sits in the main queue after "before", and its queue is drawn where it stands.
    renderer->pushGroup(group.getRenderQueueID());
    // Inside the group, the Z 0 command precedes this Z 1 one, yet both still come before the main
    // queue's "after". The group's sorting stays within its own queue.
    renderer->addCommand(custom(1, &order, "in+1"));
    CustomCommand* depthOn = custom(0, &order, "in0");
    depthOn->func = [&order] {
        order.push_back("in0");
        GL::setCapability(GL_DEPTH_TEST, true);
        GL::depthMask(true);
    };
    renderer->addCommand(depthOn);
    renderer->popGroup();
    renderer->addCommand(custom(0, &order, "after"));
    renderer->popGroup(); // the main queue stays

    // Depth test and depth writes are off before the frame. The final checks therefore show the
    // renderer put them back after the group's command turned them on.
    GL::setCapability(GL_DEPTH_TEST, false);
    GL::depthMask(false);
    renderer->render();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "in0", "in+1", "after"}));
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
}

TEST_F(RendererTest, GroupIdsAreNeverSharedAndAreReused) {
    // Held in unique_ptrs so the first group can be destroyed mid-test, freeing its id.
    auto first = std::make_unique<GroupCommand>(renderer.get());
    auto second = std::make_unique<GroupCommand>(renderer.get());
    EXPECT_NE(first->getRenderQueueID(), second->getRenderQueueID());
    EXPECT_GT(first->getRenderQueueID(), 0); // 0 is the main queue
    const int freed = first->getRenderQueueID();
    first.reset();
    GroupCommand third(renderer.get());
    // The id the destroyed group gave back is handed to the next group made.
    EXPECT_EQ(third.getRenderQueueID(), freed);
    const int kept = second->getRenderQueueID();
    second->init(0); // gives its id back and takes a free one: its own
    EXPECT_EQ(second->getRenderQueueID(), kept);

    // A group command outliving its renderer gives its id back harmlessly.
    renderer.reset();
    second->init(0);
    EXPECT_EQ(second->getRenderQueueID(), kept);
}

TEST_F(RendererTest, MaterialIdFollowsTextureBlendAndProgramState) {
    QuadCommand* command = quad(0, red, kFull);
    // The material id is derived from texture, blend and program state. Re-initing with the
    // original three returns base each time, and changing any one of them gives another id.
    const std::uint32_t base = command->getMaterialID();
    EXPECT_NE(base, 0u);
    V3F_C4B_T2F_Quad q = kFull;
    // Re-inits the same command over the one local quad q, so only the material inputs change
    // between calls.
    const auto reinit = [&](GLuint tex, BlendFunc blend, GLProgramState* s) {
        command->init(0, tex, s, blend, &q, 1, Mat4(), 0);
        return command->getMaterialID();
    };
    GLProgramState* other = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColor);
    EXPECT_NE(reinit(blue, BlendFunc::DISABLE, state), base);
    EXPECT_EQ(reinit(red, BlendFunc::DISABLE, state), base);
    EXPECT_NE(reinit(red, BlendFunc::ADDITIVE, state), base);
    EXPECT_EQ(reinit(red, BlendFunc::DISABLE, state), base);
    EXPECT_NE(reinit(red, BlendFunc::DISABLE, other), base);
    EXPECT_EQ(reinit(red, BlendFunc::DISABLE, state), base);

    // A state carrying uniform values (every user uniform of its program gets one): never merged.
    GLProgram* uColour = GLProgramCache::getInstance()->getGLProgram(kShaderPositionTextureUColor);
    auto* withUniform = new GLProgramState();
    withUniform->init(uColour);
    // A state with uniform values gets id 0, and the "uniform state" case above shows such a quad
    // drawn alone.
    EXPECT_EQ(reinit(red, BlendFunc::DISABLE, withUniform), 0u);
    EXPECT_EQ(reinit(red, BlendFunc::DISABLE, state), base);
    withUniform->release();
}

TEST_F(RendererTest, VertexArrayObjectMapBufferAndPlainPathsDrawAlike) {
    // Three extension sets: none, vertex array objects only, and those plus buffer mapping. Each
    // run must give the same pixels as the first.
    const char* kExtensionSets[] = {nullptr, "GL_OES_vertex_array_object", "GL_OES_vertex_array_object GL_OES_mapbuffer"};
    std::vector<std::uint8_t> reference;
    for (const char* extensions : kExtensionSets) {
        SCOPED_TRACE(extensions ? extensions : "none");
        detail::GPUFacts facts;
        facts.extensions = extensions;
        facts.maxTextureSize = 4096;
        facts.maxTextureUnits = 16;
        // The faked facts replace the GPU info held by the Configuration singleton. The state
        // cache is invalidated so bindings from the previous renderer's path are not trusted, and
        // a new renderer is built under the new facts.
        detail::recordGPUInfo(*Configuration::getInstance(), facts);
        GL::invalidateStateCache();
        makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        // Red fills the lower-left quadrant and green the upper-right, with blue at Z 1 in the
        // centre over both.
        renderer->addCommand(quad(0, red, clipQuad(-1, -1, 0, 0)));
        renderer->addCommand(quad(0, green, clipQuad(0, 0, 1, 1)));
        renderer->addCommand(quad(1, blue, clipQuad(-0.5f, -0.5f, 0.5f, 0.5f)));
        renderer->render();
        EXPECT_TRUE(expectNoGLError());
        const std::vector<std::uint8_t> pixels = readPixels();
        if (reference.empty()) {
            reference = pixels;
            EXPECT_EQ(pixel(4, 60), kRed);
            EXPECT_EQ(pixel(60, 4), kGreen);
            EXPECT_EQ(pixel(32, 32), kBlue);
        } else {
            EXPECT_EQ(pixels, reference);
        }
    }
}

TEST_F(RendererTest, BatchCommandFlushesThenUsesItsProgram) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kShaderPositionColor);
    ASSERT_NE(program, nullptr);
    BatchCommand batch;
    // Own program and additive blending, unlike the pending quad's no-MVP state with blending
    // disabled.
    batch.init(0, program, BlendFunc::ADDITIVE, nullptr, Mat4(), 0);
    renderer->addCommand(quad(0, red, kFull));
    renderer->addCommand(&batch);
    GLRecorder recorder(true);
    renderer->render();
    // Exactly one indexed draw goes out: the pending quad's.
    ASSERT_EQ(recorder.count("drawElements"), 1);
    // The pending quad is drawn before the batch command switches program and blending.
    std::size_t draw = 0, use = 0;
    for (std::size_t i = 0; i < recorder.calls().size(); ++i) {
        // The last drawElements and the last useProgram of the batch's program are kept, so
        // EXPECT_LT asserts the quad was drawn before the switch.
        if (recorder.calls()[i].rfind("drawElements", 0) == 0) draw = i;
        if (recorder.calls()[i] == "useProgram " + std::to_string(program->getProgram())) use = i;
    }
    EXPECT_LT(draw, use);
    GLint current = 0;
    // The batch's program is still current after the frame.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program->getProgram());
    EXPECT_EQ(pixel(32, 32), kRed);
}

TEST_F(RendererTest, CullingAgainstTheWindow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y;
        Size size;
        bool defaultCamera;
        bool visible;
    };
    // The pass window is 100 x 100. At x 101 the node starts past the right edge, and at y -21
    // with height 20 it ends at -1, below the bottom. At x -15 with width 20 it still reaches x 5.
    // A NaN position is culled, and when the pass is not the default camera nothing is culled.
    const Case cases[] = {
        {"inside", 10, 10, {20, 20}, true, true},
        {"overlapping the left edge", -15, 10, {20, 20}, true, true},
        {"wholly right of the window", 101, 10, {20, 20}, true, false},
        {"wholly below", 10, -21, {20, 20}, true, false},
        {"not a number", nan, 10, {20, 20}, true, false},
        {"outside, other camera visiting", 500, 500, {20, 20}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderPass pass = defaultCameraPass();
        pass.isDefaultCamera = c.defaultCamera;
        renderer->beginPass(pass);
        Mat4 transform;
        // m[12] and m[13] are the x and y translation from which the check takes the node's
        // position.
        transform.m[12] = c.x;
        transform.m[13] = c.y;
        EXPECT_EQ(renderer->checkVisibility(transform, c.size), c.visible);
    }
}

// Projection and time reach the program only through the pass: a quad in window points lands where
// the pass's projection puts it, and its colour follows the pass's frame time (red = fract(t)).
TEST_F(RendererTest, BuiltinUniformsComeFromThePass) {
    GLProgram* timed = buildProgram(R"(
attribute vec4 a_position;
varying vec4 v_colour;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_colour = vec4(fract(GE_Time.y), 0.0, 0.0, 1.0);
})",
                                    "varying vec4 v_colour; void main() { gl_FragColor = v_colour; }");
    ASSERT_NE(timed, nullptr);
    GLProgramState* timedState = GLProgramState::getOrCreateWithGLProgram(timed);
    RenderPass pass = defaultCameraPass();
    // Maps x and y from 0 to 64 onto the target. The quad from 0 to 32 in x therefore covers only
    // the left half, and the probe at x 48 stays black.
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &pass.viewProjection);
    pass.animationInterval = 1.0 / 60;
    struct Case {
        std::uint64_t frames;
        int red; // 255 x fract(frames / 60)
    };
    // With an interval of 1/60, 15 frames give t = 0.25 and red 255 x 0.25 = 63.75, about 64. 30
    // frames give 0.5 and 127.5, about 128, within the tolerance of 1.
    for (const Case c : {Case{15, 64}, Case{30, 128}}) {
        SCOPED_TRACE(c.frames);
        glClear(GL_COLOR_BUFFER_BIT);
        pass.frameCount = c.frames;
        renderer->addCommand(quad(0, red, clipQuad(0, 0, 32, 64), 1, BlendFunc::DISABLE, timedState));
        renderer->render(pass);
        const Rgba left = pixel(16, 32);
        EXPECT_NEAR(left.r, c.red, 1);
        EXPECT_EQ(pixel(48, 32), (Rgba{0, 0, 0, 255})) << "window points, not clip space";
    }
    timed->release();
    EXPECT_TRUE(expectNoGLError());
}

// Preparing the draw paths draws only into its own target: the bound frame buffer, its pixels, the
// viewport and the next frame are what they would have been.
TEST_F(RendererTest, PreparingTheDrawPathsLeavesTheTargetAndTheNextFrameAlike) {
    const auto drawScene = [this] {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->addCommand(quad(0, red, clipQuad(-1, -1, 0, 0)));
        renderer->addCommand(quad(1, blue, clipQuad(-0.5f, -0.5f, 0.5f, 0.5f), 1, BlendFunc::ALPHA_PREMULTIPLIED));
        renderer->render();
        return readPixels();
    };
    // The reference frame is drawn before preparing, with premultiplied-alpha blue over red.
    // drawScene then runs again afterwards to show the next frame is unchanged.
    const std::vector<std::uint8_t> reference = drawScene();
    const std::uint32_t framebuffer = GL::boundFramebuffer();
    const GL::Viewport viewport = GL::currentViewport();

    renderer->prepareDrawPaths();
    EXPECT_TRUE(expectNoGLError());
    EXPECT_EQ(GL::boundFramebuffer(), framebuffer);
    const GL::Viewport after = GL::currentViewport();
    EXPECT_EQ(std::tie(after.x, after.y, after.width, after.height),
              std::tie(viewport.x, viewport.y, viewport.width, viewport.height));
    EXPECT_EQ(readPixels(), reference); // nothing drawn into the bound target
    EXPECT_EQ(drawScene(), reference);
}

TEST_F(RendererTest, NothingIsDrawnBeforeTheGLViewButTheQueuesEmpty) {
    auto fresh = std::make_unique<Renderer>(); // never given a GL view
    std::vector<std::string> order;
    fresh->addCommand(custom(0, &order, "x"));
    // clear empties the queues, so the custom command runs neither in the render without a GL view
    // nor in the one after initGLView.
    fresh->clear();
    fresh->render();
    fresh->initGLView();
    fresh->render();
    EXPECT_TRUE(order.empty());
}

} // namespace
} // namespace gale
