/*
 * Queues render commands and draws them for one pass. Each queue holds several lists, sorted
 * before drawing, and visitRenderQueue walks the lists starting from queue 0, entering other
 * queues through group commands. Quad commands are copied into a fixed-capacity vertex array and
 * grouped into entries that share a non-zero material id, which drawBatchedQuads draws from one
 * vertex buffer with prebuilt indices. Custom, batch, group and primitive commands flush every
 * open batch first. initGLView needs a GL context and must run before anything is drawn. After
 * each render, clean empties the queues and resets the batch state.
 */
#include "renderer/Renderer.h"

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Mat4.h"
#include "renderer/BatchCommand.h"
#include "renderer/Configuration.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLDraw.h"
#include "renderer/GLHandle.h"
#include "renderer/GLOffscreen.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/internal/GLFunctions.h"
#include "renderer/internal/IndexedRuns.h"
#include "renderer/internal/QuadLayout.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gale {

namespace {

using detail::gl;

// Initial capacity of both lists of batch entries.
constexpr std::size_t kQuadCommandsReserve = 64;

// The three attributes of a quad vertex. They are enabled by mask when quads are drawn without a
// vertex array object.
constexpr std::uint32_t kPosColorTexFlags = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                            (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

void setCapability(GLenum capability, bool enabled) { GL::setCapability(capability, enabled); }

// A list already in order is left alone: stable_sort takes a scratch buffer from the heap on every call.
template <class Less> void sortList(std::vector<RenderCommand*>& list, Less less) {
    // An empty or one-element list is never sorted. The check uses the same comparator as the
    // sort.
    if (list.size() > 1 && !std::is_sorted(list.begin(), list.end(), less)) {
        std::stable_sort(list.begin(), list.end(), less);
    }
}

} // namespace

// ---- RenderQueue ----

std::ptrdiff_t RenderQueue::size() const {
    // Counts the commands of every list together.
    std::ptrdiff_t total = 0;
    for (const auto& list : _commands) {
        total += static_cast<std::ptrdiff_t>(list.size());
    }
    return total;
}

void RenderQueue::sort() {
    const auto byZ = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // Larger depth means farther, so transparent 3-D commands go far to near. Equal depths keep
    // their queue order because the sort is stable. The lists not named here are never reordered.
    sortList(_commands[TRANSPARENT_3D],
             [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    sortList(_commands[NEGATIVE_GLOBAL_Z], byZ);
    sortList(_commands[POSITIVE_GLOBAL_Z], byZ);
}

void RenderQueue::updateDepths(const Mat4& view) {
    // _has3D is false after clear; while it stays false, no command's depth is updated.
    if (!_has3D) {
        return;
    }
    for (auto& list : _commands) {
        for (RenderCommand* command : list) {
            // A 2-D command returns at once from updateDepth, so its depth stays 0.
            command->updateDepth(view);
        }
    }
}

void RenderQueue::clear() {
    // The lists keep their storage: the next frame queues about as many commands again.
    for (auto& list : _commands) {
        list.clear();
    }
    _has3D = false;
}

void RenderQueue::saveRenderState() {
    // These are saved when a visit starts and restored when it ends, so the depth policy of a
    // nested queue does not leak into the queue that holds its group command.
    _isDepthEnabled = GL::isCapabilityEnabled(GL_DEPTH_TEST);
    _isCullEnabled = GL::isCapabilityEnabled(GL_CULL_FACE);
    _isDepthWrite = GL::isDepthMaskEnabled();
}

void RenderQueue::restoreRenderState() {
    setCapability(GL_CULL_FACE, _isCullEnabled);
    setCapability(GL_DEPTH_TEST, _isDepthEnabled);
    GL::depthMask(_isDepthWrite);
}

// ---- Renderer: set-up ----

Renderer::Renderer() : _groupCommandManager(new GroupCommandManager(this)) {
    // Queue 0 is the main queue and sits at the bottom of the group stack. _visitingQueue holds
    // one flag per queue, parallel to _renderGroups.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _visitingQueue.push_back(false);
    _batchQuadCommands.reserve(kQuadCommandsReserve);
    _batchedTrianglesCommands.reserve(kQuadCommandsReserve);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    // Group commands may outlive the renderer; the manager they retain must not call back.
    _groupCommandManager->_renderer = nullptr;
    _groupCommandManager->release();
    // The GL buffers and vertex array object (made by initGLView, with a context) go with their handles.
}

void Renderer::initGLView() {
    if (_glViewAssigned) {
        return;
    }
    // The quad indices are filled before setupBuffer, which uploads them, and they are never
    // rewritten.
    detail::fillQuadIndices(_quadIndices.data(), QUAD_CAPACITY);
    const Configuration* configuration = Configuration::getInstance();
    const detail::GLFunctions& table = gl();
    // The VAO path is taken only when the configuration allows it and all three entry points were
    // loaded.
    _useVAO = configuration->supportsShareableVAO() && table.genVertexArraysOES && table.deleteVertexArraysOES &&
              table.bindVertexArrayOES;
    // Mapping needs its own extension: VAO support alone does not provide it.
    _useMapBuffer = _useVAO && configuration->supportsMapBuffer() && table.mapBufferOES && table.unmapBufferOES;
    setupBuffer();
    // The flag is set last, so a second call returns before making buffers again.
    _glViewAssigned = true;
}

// The buffers get their sizes; only the quads' indices, which never change, are uploaded now. The
// batches upload what they fill.
void Renderer::setupBuffer() {
    if (_useVAO) {
        // The triangle set: its index buffer is refilled with every batch.
        _trianglesVAO = makeGLVertexArray();
        GL::bindVAO(_trianglesVAO.get());
        _trianglesVertexBuffer = makeGLBuffer();
        _trianglesIndexBuffer = makeGLBuffer();
        gl().bindBuffer(GL_ARRAY_BUFFER, _trianglesVertexBuffer.get());
        // Only storage is reserved here, with null data; the batch draws write into it later.
        gl().bufferData(GL_ARRAY_BUFFER, decltype(_verts)::kBytes, nullptr, GL_DYNAMIC_DRAW);
        for (GLuint attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                                 GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
            gl().enableVertexAttribArray(attribute);
        }
        // vertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER into the bound VAO, so
        // the vertex buffer must be bound before this call.
        detail::pointQuadVertexAttributes();
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _trianglesIndexBuffer.get());
        gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, decltype(_indices)::kBytes, nullptr, GL_STATIC_DRAW);
        // The element-array binding is part of VAO state. Unbinding the VAO before the element
        // buffer keeps the VAO's recorded index buffer.
        GL::bindVAO(0);
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);

        _quadVAO = makeGLVertexArray();
        GL::bindVAO(_quadVAO.get());
        _quadVertexBuffer = makeGLBuffer();
        _quadIndexBuffer = makeGLBuffer();
        gl().bindBuffer(GL_ARRAY_BUFFER, _quadVertexBuffer.get());
        gl().bufferData(GL_ARRAY_BUFFER, decltype(_quadVerts)::kBytes, nullptr, GL_DYNAMIC_DRAW);
        // Recorded in the vertex array object, not in the state cache's attribute flags.
        for (GLuint attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                                 GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
            gl().enableVertexAttribArray(attribute);
        }
        detail::pointQuadVertexAttributes();
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer.get());
        gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, decltype(_quadIndices)::kBytes, _quadIndices.data(), GL_STATIC_DRAW);
        GL::bindVAO(0);
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        _trianglesVertexBuffer = makeGLBuffer();
        _trianglesIndexBuffer = makeGLBuffer();
        _quadVertexBuffer = makeGLBuffer();
        _quadIndexBuffer = makeGLBuffer();
        // Without VAOs, the buffers get their storage in mapBuffers, and drawBatchedQuads sets the
        // attributes before every draw.
        mapBuffers();
    }
}

void Renderer::mapBuffers() {
    // VAO 0 is bound first, so the element-buffer binds below change no vertex array object.
    GL::bindVAO(0);
    gl().bindBuffer(GL_ARRAY_BUFFER, _trianglesVertexBuffer.get());
    gl().bufferData(GL_ARRAY_BUFFER, decltype(_verts)::kBytes, nullptr, GL_DYNAMIC_DRAW);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _trianglesIndexBuffer.get());
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, decltype(_indices)::kBytes, nullptr, GL_STATIC_DRAW);
    gl().bindBuffer(GL_ARRAY_BUFFER, _quadVertexBuffer.get());
    gl().bufferData(GL_ARRAY_BUFFER, decltype(_quadVerts)::kBytes, nullptr, GL_DYNAMIC_DRAW);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer.get());
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, decltype(_quadIndices)::kBytes, _quadIndices.data(), GL_STATIC_DRAW);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- Queues and groups ----

void Renderer::pushGroup(int renderQueueID) {
    // Ids come from createRenderQueue, with 0 as the main queue. Any other id is logged and
    // ignored.
    if (renderQueueID < 0 || renderQueueID >= static_cast<int>(_renderGroups.size())) {
        log("Renderer: pushGroup with unknown render queue %d ignored", renderQueueID);
        return;
    }
    // The current queue is always the top of the stack, and popGroup goes back to the entry below
    // it.
    _commandGroupStack.push_back(renderQueueID);
    _currentQueue = static_cast<std::size_t>(renderQueueID);
}

void Renderer::popGroup() {
    // The main queue at the bottom of the stack is never popped.
    if (_commandGroupStack.size() <= 1) {
        log("Renderer: popGroup of the main render queue ignored");
        return;
    }
    _commandGroupStack.pop_back();
    _currentQueue = static_cast<std::size_t>(_commandGroupStack.back());
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    _visitingQueue.push_back(false);
    // Returns the new queue's index: the first call after construction returns 1.
    return static_cast<int>(_renderGroups.size()) - 1;
}

// ---- Frame ----

void Renderer::clear() {
    if (!_glViewAssigned) {
        return;
    }
    // A depth clear obeys the depth mask, so writes are enabled for the clear and then left off.
    GL::depthMask(true);
    gl().clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL::depthMask(false);
}

void Renderer::setDepthTest(bool enable) {
    if (enable) {
        // LEQUAL lets a fragment at the same depth as an earlier one pass. applyDepthPolicy reads
        // _isDepthTestFor2D for the 2-D lists.
        gl().clearDepthf(1.0f);
        GL::setCapability(GL_DEPTH_TEST, true);
        gl().depthFunc(GL_LEQUAL);
    } else {
        GL::setCapability(GL_DEPTH_TEST, false);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::beginPass(const RenderPass& pass) { _pass = pass; }

void Renderer::render(const RenderPass& pass) {
    beginPass(pass);
    render();
}

void Renderer::render() {
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            // Depths are updated before sorting because the transparent 3-D sort reads them.
            queue.updateDepths(_pass.view);
            queue.sort();
        }
        visitRenderQueue(0);
    }
    // clean also runs without a GL view, so the queues are emptied every frame anyway.
    clean();
}

// Draws two strips over a 4x4 offscreen texture: one with the colour program, and one with the
// textured program through a 1x1 white texture. It then restores the framebuffer and viewport and
// unbinds the texture. It does nothing when there is no GL view or a program is missing.
void Renderer::prepareDrawPaths() {
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* colour = programs != nullptr ? programs->getGLProgram(kShaderPositionColorNoMVP) : nullptr;
    GLProgram* textured = programs != nullptr ? programs->getGLProgram(kShaderPositionTextureColorNoMVP) : nullptr;
    if (!_glViewAssigned || colour == nullptr || textured == nullptr) {
        return;
    }
    const std::uint32_t framebuffer = GL::boundFramebuffer();
    const GL::Viewport viewport = GL::currentViewport();
    constexpr int kSide = 4;
    GLTexture target = makeGLTexture();
    GLTexture white = makeGLTexture();
    GLFramebuffer frame = makeGLFramebuffer();
    // Every byte is 0xff, so the texel is opaque white whatever the byte order.
    const std::uint32_t whitePixel = 0xffffffffu;
    GL::bindTexture2D(white.get());
    gl().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &whitePixel);
    // The default minifying filter uses mipmaps, and a texture without mipmaps would then be
    // incomplete, so LINEAR is set.
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL::bindTexture2D(target.get());
    gl().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GL::bindFramebuffer(frame.get());
    GL::attachColorTexture(target.get());
    // When the framebuffer is incomplete nothing is drawn, but the previous framebuffer is still
    // rebound below.
    if (GL::framebufferStatus() == GL_FRAMEBUFFER_COMPLETE) {
        GL::setViewport({0, 0, kSide, kSide});
        // With no VAO and no array buffer bound, the pointers below name client-side arrays.
        if (_useVAO) {
            GL::bindVAO(0);
        }
        GL::bindArrayBuffer(0);
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // A strip over the whole target, in the layouts the colour layers and the quad batches use.
        const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        const float colours[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        const unsigned char byteColours[] = {255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255};
        const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        colour->use();
        colour->setUniformsForBuiltins();
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION | 1u << GLProgram::VERTEX_ATTRIB_COLOR);
        GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0, positions);
        GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, false, 0, colours);
        GL::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GL::bindTexture2D(white.get());
        textured->use();
        textured->setUniformsForBuiltins();
        GL::enableVertexAttribs(kPosColorTexFlags);
        GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0, positions);
        // Colours are given as normalized bytes here, as quad vertices store them, while the
        // colour program gets floats.
        GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, 0, byteColours);
        GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, false, 0, texCoords);
        GL::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GL::setViewport(viewport);
    }
    GL::bindFramebuffer(framebuffer);
    GL::bindTexture2D(0);
}

// Resets everything one frame used, so the next frame starts with empty batches.
void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _batchQuadCommands.clear();
    _numberQuads = 0;
    _batchedTrianglesCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

// Sets depth test and depth writes for one list before it is drawn.
void Renderer::applyDepthPolicy(int list) {
    switch (list) {
    case RenderQueue::NEGATIVE_GLOBAL_Z:
    case RenderQueue::ZERO_GLOBAL_Z:
        setCapability(GL_DEPTH_TEST, _isDepthTestFor2D);
        GL::depthMask(_isDepthTestFor2D);
        break;
    case RenderQueue::OPAQUE_3D:
        GL::depthMask(true);
        GL::setCapability(GL_DEPTH_TEST, true);
        break;
    case RenderQueue::TRANSPARENT_3D:
        GL::setCapability(GL_DEPTH_TEST, true);
        GL::depthMask(false);
        break;
    default: // the positive list keeps what the list before it left
        break;
    }
}

void Renderer::visitRenderQueue(int queueID) {
    const auto index = static_cast<std::size_t>(queueID);
    // Guards against a group command that leads back into a queue already being visited, which
    // would otherwise recurse without end.
    if (_visitingQueue[index]) {
        log("Renderer: a group command inside its own render queue %d ignored", queueID);
        return;
    }
    _visitingQueue[index] = true;
    _renderGroups[index].saveRenderState();
    for (int list = 0; list < RenderQueue::QUEUE_COUNT; ++list) {
        // Indexed afresh each step: a custom command may add commands, which moves the storage.
        const auto group = static_cast<RenderQueue::QUEUE_GROUP>(list);
        // Empty lists are skipped before their depth policy is applied, so they change no GL
        // state.
        if (_renderGroups[index].getSubQueue(group).empty()) {
            continue;
        }
        applyDepthPolicy(list);
        // The size is read again on every step, because commands added during the loop are drawn
        // in the same visit.
        for (std::size_t i = 0; i < _renderGroups[index].getSubQueue(group).size(); ++i) {
            const std::vector<RenderCommand*>& commands = _renderGroups[index].getSubQueue(group);
            // Quads first: they are most of the commands.
            if (commands[i]->getType() == RenderCommand::Type::QUAD) {
                // Returns the index of the last quad command it took, and the loop's increment
                // steps past it.
                i = processQuadCommands(commands, i);
            } else {
                processRenderCommand(commands[i]);
            }
        }
        // Each list's batches are drawn before the next list's depth policy is applied.
        flush();
    }
    _renderGroups[index].restoreRenderState();
    _visitingQueue[index] = false;
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD:
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM:
        // Open batches are drawn first so that queued quads appear before the command's own GL
        // calls.
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH: {
        flush();
        auto* batch = static_cast<BatchCommand*>(command);
        batch->execute(_pass);
        // The atlas draws all its quads with one call.
        if (const TextureAtlas* atlas = batch->getTextureAtlas(); atlas && atlas->getTotalQuads() > 0) {
            ++_drawnBatches;
            // Six vertices are counted per atlas quad.
            _drawnVertices += atlas->getTotalQuads() * 6;
        }
        break;
    }
    case RenderCommand::Type::GROUP: {
        flush();
        const int queueID = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // An unknown queue id is dropped without drawing anything.
        if (queueID >= 0 && queueID < static_cast<int>(_renderGroups.size())) {
            visitRenderQueue(queueID);
        }
        break;
    }
    case RenderCommand::Type::TRIANGLES:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::MESH:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Type::PRIMITIVE: {
        flush();
        auto* primitive = static_cast<PrimitiveDrawCommand*>(command);
        if (primitive->execute(_pass)) {
            ++_drawnBatches;
            // Counted only when execute reports a draw.
            _drawnVertices += primitive->getPrimitive()->getCount();
        }
        break;
    }
    default: // unset and unknown kinds are dropped
        break;
    }
}

// A single world-space quad joins only while there is room, no triangle batch has indices, and no
// mesh batch is open.
inline bool Renderer::joinsOpenQuadBatch(const QuadCommand* command) const {
    return command->isSingleWorldQuad() && !command->isSkipBatching() && _numberQuads < QUAD_CAPACITY &&
           _filledIndex == 0 && !_lastBatchedMeshCommand;
}

void Renderer::processQuadCommand(QuadCommand* command) {
    // The common case: one quad already in world space (a sprite's) that joins the open quad batch.
    if (!joinsOpenQuadBatch(command)) {
        processQuadCommandInParts(command);
        return;
    }
    const std::uint32_t materialID = command->getMaterialID();
    // A quad with the same non-zero material as the last entry extends that entry: three such
    // sprites in a row make one entry with quadCount 3.
    if (materialID != 0 && !_batchQuadCommands.empty() &&
        _batchQuadCommands.back().command->getMaterialID() == materialID) {
        ++_batchQuadCommands.back().quadCount;
    } else {
        _batchQuadCommands.push_back({command, 1});
    }
    // The quad is copied as it stands, because it is already in world space.
    _quadVerts[static_cast<std::size_t>(_numberQuads++)] = *command->getQuads();
}

std::size_t Renderer::processQuadCommands(const std::vector<RenderCommand*>& commands, std::size_t first) {
    auto* command = static_cast<QuadCommand*>(commands[first]);
    processQuadCommand(command);
    const std::uint32_t materialID = command->getMaterialID();
    // The quick path continues only when the command has a non-zero material and the batch can
    // still take another quad.
    if (materialID == 0 || !joinsOpenQuadBatch(command)) {
        return first;
    }
    // The sprites after it of the same material join its entry: only what can differ between them is
    // checked, and nothing else opens or flushes a batch meanwhile.
    V3F_C4B_T2F_Quad* target = &_quadVerts[static_cast<std::size_t>(_numberQuads)];
    V3F_C4B_T2F_Quad* const end = _quadVerts.data() + QUAD_CAPACITY;
    const std::size_t count = commands.size();
    std::size_t next = first + 1;
    // Stops at the end of the list, when the vertex array is full, or at the first command that is
    // not a quad, not a single world quad, skips batching, or has another material.
    for (; next < count && target != end; ++next) {
        if (commands[next]->getType() != RenderCommand::Type::QUAD) {
            break;
        }
        const auto* quad = static_cast<const QuadCommand*>(commands[next]);
        if (!quad->isSingleWorldQuad() || quad->isSkipBatching() || quad->getMaterialID() != materialID) {
            break;
        }
        *target++ = *quad->getQuads();
    }
    // With first at 10 and the loop stopping at next 14, three quads were taken; the function
    // returns 13 and the caller's increment moves on to 14.
    const auto taken = static_cast<std::int64_t>(next - first - 1);
    _batchQuadCommands.back().quadCount += taken;
    _numberQuads += taken;
    return next - 1;
}

void Renderer::processQuadCommandInParts(QuadCommand* command) {
    // The mesh batch is closed and the triangle batch drawn before any quads are added, so the
    // draws keep their queue order.
    flush3D();
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
    const std::int64_t total = command->getQuadCount();
    if (total <= 0 || !command->getQuads()) {
        return;
    }
    // A skip-batching command first draws what is already queued. A command that will not fit does
    // too.
    if (command->isSkipBatching() || _numberQuads + total > QUAD_CAPACITY) {
        drawBatchedQuads();
    }
    // A command larger than the whole batch goes in batch-sized parts of the same material.
    for (std::int64_t first = 0; first < total;) {
        if (_numberQuads == QUAD_CAPACITY) {
            drawBatchedQuads();
        }
        const std::int64_t count = std::min(total - first, QUAD_CAPACITY - _numberQuads);
        // A command of the material of the one before draws in the same run, so it joins its entry.
        const std::uint32_t materialID = command->getMaterialID();
        if (materialID != 0 && !_batchQuadCommands.empty() &&
            _batchQuadCommands.back().command->getMaterialID() == materialID) {
            _batchQuadCommands.back().quadCount += count;
        } else {
            _batchQuadCommands.push_back({command, count});
        }
        fillQuads(command, first, count);
        first += count;
    }
    // A skip-batching command's own quads are drawn at once, so it is drawn alone.
    if (command->isSkipBatching()) {
        drawBatchedQuads();
    }
}

void Renderer::fillQuads(const QuadCommand* command, std::int64_t firstQuad, std::int64_t quadCount) {
    const V3F_C4B_T2F_Quad* source = &command->getQuads()[firstQuad];
    V3F_C4B_T2F_Quad* target = &_quadVerts[static_cast<std::size_t>(_numberQuads)];
    // World-space quads are copied as they are; the others are moved by the command's model-view
    // as they are copied.
    if (command->areQuadsInWorldSpace()) {
        if (quadCount == 1) {
            *target = *source; // a sprite's quad: no library call
        } else {
            std::memcpy(target, source, static_cast<std::size_t>(quadCount) * sizeof(V3F_C4B_T2F_Quad));
        }
    } else {
        QuadCommand::transformQuads(command->getModelView(), source, target, quadCount);
    }
    _numberQuads += quadCount;
}

void Renderer::unbindBatchBuffers() {
    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Renderer::drawBatchedQuads() {
    // With no quads or no entries, there is nothing to upload.
    if (_numberQuads <= 0 || _batchQuadCommands.empty()) {
        return;
    }
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * static_cast<std::size_t>(_numberQuads));
    if (_useVAO) {
        GL::bindVAO(_quadVAO.get());
        gl().bindBuffer(GL_ARRAY_BUFFER, _quadVertexBuffer.get());
        // Written into the storage made at set-up (room for a whole batch): orphaning it or giving it
        // a new size would make the driver allocate new storage on every batch.
        void* mapped = _useMapBuffer ? gl().mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
        if (mapped) {
            std::memcpy(mapped, _quadVerts.data(), static_cast<std::size_t>(bytes));
            gl().unmapBufferOES(GL_ARRAY_BUFFER);
        } else {
            gl().bufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quadVerts.data());
        }
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl().bindBuffer(GL_ARRAY_BUFFER, _quadVertexBuffer.get());
        gl().bufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quadVerts.data());
        // Without a VAO nothing records the attribute state, so it is set again on every draw.
        GL::enableVertexAttribs(kPosColorTexFlags);
        detail::pointQuadVertexAttributes();
    }
    // Bound in both paths; with the VAO this is the index buffer it already recorded.
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer.get());

    // Each entry gives its index count, six indices per quad.
    drawIndexedRuns(_batchQuadCommands, [](const auto& entry) { return entry.quadCount * 6; });
    unbindBatchBuffers();
    // The entries and quad count are reset so the next batch starts at the beginning of the array.
    _batchQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::flush() {
    flush2D();
    flush3D();
}

void Renderer::flush2D() {
    if (_numberQuads > 0) {
        drawBatchedQuads();
        // _lastMaterialID is reset after each batch is drawn.
        _lastMaterialID = 0;
    }
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flush3D() {
    if (_lastBatchedMeshCommand) {
        // The last mesh batched gets its after-batch call once, and then the mesh batch counts as
        // closed.
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

} // namespace gale
