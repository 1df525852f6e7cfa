// Renderer - turns the render commands queued during a frame's scene visit into GL draw calls. Each
// command is filed into a render queue by global Z and its 3-D flags; `render` sorts the queues,
// walks them in a fixed order with a fixed depth policy per list, copies consecutive quads into one
// world-space batch and draws each run of equal non-zero material ids with one glDrawElements.
// Owned by the director; main thread (the GL context's thread) only. It knows nothing of the scene:
// each pass's view, window and time come with the RenderPass its caller hands over.
#pragma once

#include "core/Types.h"
#include "renderer/GLHandle.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderPass.h"
#include "renderer/VisitState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace gale {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class TrianglesCommand;

class RenderQueue {
public:
    enum QUEUE_GROUP {
        NEGATIVE_GLOBAL_Z = 0, // global Z below 0
        OPAQUE_3D = 1,         // 3-D, global Z 0, not transparent: insertion order
        TRANSPARENT_3D = 2,    // 3-D, global Z 0, transparent: farthest first
        ZERO_GLOBAL_Z = 3,     // 2-D, global Z 0 (or NaN): insertion order
        POSITIVE_GLOBAL_Z = 4, // global Z above 0
        QUEUE_COUNT = 5,
    };

    /// Files the command (borrowed) into its list. Inline: every drawn node files one each frame.
    void push_back(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        const bool is3D = command->is3D();
        if (z == 0.0f && !is3D) { // most commands: tested first
            _commands[ZERO_GLOBAL_Z].push_back(command);
            return;
        }
        _has3D |= is3D;
        if (z < 0.0f) {
            _commands[NEGATIVE_GLOBAL_Z].push_back(command);
        } else if (z > 0.0f) {
            _commands[POSITIVE_GLOBAL_Z].push_back(command);
        } else if (is3D) {
            _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
        } else { // a NaN order
            _commands[ZERO_GLOBAL_Z].push_back(command);
        }
    }
    /// Commands in all lists.
    std::ptrdiff_t size() const;
    /// Lists 0 and 4 by global Z ascending, list 2 by depth descending; lists 1 and 3 keep their
    /// order. Equal keys keep their order too, so frames are deterministic.
    void sort();
    /// Gives every 3-D command its depth in the view (before sorting).
    void updateDepths(const Mat4& view);
    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    /// Empties every list.
    void clear();
    /// Remembers the depth test, cull face and depth write state; restore puts it back.
    void saveRenderState();
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _has3D = false; // a 3-D command was filed since the last clear
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

namespace detail {
/// N values of T on the heap, left unwritten: a batch array is filled before it is read, so making
/// the renderer neither zeroes its megabytes nor faults their pages in until the batches use them.
template <class T, std::size_t N> class BatchArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr std::size_t kBytes = sizeof(T) * N;

    BatchArray() : _values(static_cast<T*>(::operator new(kBytes))) {}

    T* data() { return _values.get(); }
    const T* data() const { return _values.get(); }
    T& operator[](std::size_t index) { return _values.get()[index]; }

private:
    struct Free {
        void operator()(T* values) const { ::operator delete(values); }
    };
    std::unique_ptr<T, Free> _values;
};
} // namespace detail

class Renderer {
public:
    static constexpr int VBO_SIZE = 65536;                 // vertices in the batch array
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4; // 16-bit indices in the batch array
    static constexpr int QUAD_CAPACITY = VBO_SIZE / 4;     // quads in the batch

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Fills the quad index pattern and creates the GL buffers; nothing is drawn before this. Needs a
    /// current context and the configuration's GPU facts.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }

    /// Appends the command (borrowed until the end of `render`) to the queue on top of the group stack.
    void addCommand(RenderCommand* command) {
        if (command) {
            _renderGroups[_currentQueue].push_back(command);
        }
    }
    void pushGroup(int renderQueueID);
    /// The main queue (id 0) is never popped.
    void popGroup();
    /// Appends an empty render queue and returns its id.
    int createRenderQueue();

    /// The pass the commands queued from now on are culled for and drawn with (a copy is kept).
    void beginPass(const RenderPass& pass);
    const RenderPass& getRenderPass() const { return _pass; }
    /// The state the scene's visit keeps for the pass: matrix stacks, visiting camera, clip stack.
    VisitState& getVisitState() { return _visitState; }
    const VisitState& getVisitState() const { return _visitState; }
    /// Sorts and draws everything queued with the current pass (when the GL view is assigned), then
    /// empties the queues.
    void render();
    /// beginPass, then render: for a caller whose commands were queued without culling.
    void render(const RenderPass& pass);
    /// Clears colour and depth with depth writes on, then turns depth writes off. Nothing before
    /// `initGLView`.
    void clear();
    /// Depth testing for the 2-D lists (and the GL state that goes with it).
    void setDepthTest(bool enable);
    /// Draws one small strip of each vertex layout the 2-D nodes draw with (position and colour;
    /// position, colour and texture coordinates) with its built-in program into a 4 x 4 target of its
    /// own, so the GL driver builds what those draws need now rather than in the first frame (a
    /// software rasteriser compiles code at a layout's first draw). The bound frame buffer, the
    /// viewport and the state cache's state are as they were, or as the next draw sets them anyway.
    /// Nothing before `initGLView`.
    void prepareDrawPaths();
    /// False when the box of the given size, placed by the transform, lies wholly outside the current
    /// pass's window. Only the default camera's pass culls: in any other pass, true.
    /// Inline: every drawn sprite asks it when it moved.
    bool checkVisibility(const Mat4& transform, const Size& size) const {
        if (!_pass.isDefaultCamera) {
            return true;
        }
        const Size& winSize = _pass.viewportSize;
        const float hw = winSize.width / 2;
        const float hh = winSize.height / 2;
        const float sx = size.width / 2;
        const float sy = size.height / 2;
        const float* m = transform.m;
        const float cx = m[0] * sx + m[4] * sy + m[12];
        const float cy = m[1] * sx + m[5] * sy + m[13];
        const float dx = cx - hw;
        const float dy = cy - hh;
        const float ex = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
        const float ey = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
        // Written as "inside" so that a NaN anywhere makes the node invisible.
        return std::fabs(dx) - ex < hw && std::fabs(dy) - ey < hh;
    }

    // Statistics for this frame: draw calls, and indices drawn (6 per quad).
    std::int64_t getDrawnBatches() const { return _drawnBatches; }
    std::int64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(std::int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(std::int64_t number) { _drawnVertices += number; }
    void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

private:
    struct BatchedQuads {
        QuadCommand* command;
        // A command larger than the batch is split into several entries; consecutive commands of one
        // non-zero material share the first one's entry.
        std::int64_t quadCount;
    };

    void setupBuffer();
    void mapBuffers();
    void clean();
    void visitRenderQueue(int queueID);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    /// processQuadCommand of commands[first], then of the sprites' quads after it that join the same
    /// batch entry; returns the index of the last command it took.
    std::size_t processQuadCommands(const std::vector<RenderCommand*>& commands, std::size_t first);
    /// One world-space quad that batches, with room in the open quad batch and nothing else open.
    bool joinsOpenQuadBatch(const QuadCommand* command) const;
    /// The general case: flushes what else is open and splits a command larger than the batch.
    [[gnu::noinline]] void processQuadCommandInParts(QuadCommand* command);
    void fillQuads(const QuadCommand* command, std::int64_t firstQuad, std::int64_t quadCount);
    void drawBatchedQuads();
    void processTrianglesCommand(TrianglesCommand* command);
    void fillVerticesAndIndices(const TrianglesCommand* command, std::int64_t firstIndex, std::int64_t indexCount);
    void drawBatchedTriangles();
    /// Draws the bound index buffer in runs: an entry joins the pending run while its material id stays
    /// the same and is not 0; another material draws the run first and is applied. `indexCount` gives
    /// an entry's indices. Defined in renderer/internal/IndexedRuns.h.
    template <class Entries, class IndexCount> void drawIndexedRuns(const Entries& entries, IndexCount indexCount);
    /// Unbinds what the batches drew from (their VAO, or the two buffers).
    void unbindBatchBuffers();
    void processMeshCommand(MeshCommand* command);
    void flush();
    void flush2D();
    void flush3D();
    void applyDepthPolicy(int list);

    std::vector<int> _commandGroupStack;
    std::size_t _currentQueue = 0; // the top of _commandGroupStack
    std::vector<RenderQueue> _renderGroups;
    std::vector<bool> _visitingQueue; // guards against a group that contains itself

    std::uint32_t _lastMaterialID = 0;
    std::vector<BatchedQuads> _batchQuadCommands;

    struct BatchedTriangles {
        TrianglesCommand* command;
        std::int64_t indexCount; // an index run longer than the batch is split into several entries
    };
    std::vector<BatchedTriangles> _batchedTrianglesCommands;
    MeshCommand* _lastBatchedMeshCommand = nullptr; // the open mesh batch, borrowed
    detail::BatchArray<V3F_C4B_T2F, VBO_SIZE> _verts;             // world-space vertices of batched triangles
    detail::BatchArray<std::uint16_t, INDEX_VBO_SIZE> _indices;   // rebased onto _verts
    GLVertexArray _trianglesVAO;
    GLBuffer _trianglesVertexBuffer;
    GLBuffer _trianglesIndexBuffer;
    std::int64_t _filledVertex = 0;
    std::int64_t _filledIndex = 0;

    detail::BatchArray<V3F_C4B_T2F_Quad, QUAD_CAPACITY> _quadVerts;
    detail::BatchArray<std::uint16_t, INDEX_VBO_SIZE> _quadIndices; // filled once, with the GL view
    GLVertexArray _quadVAO;
    GLBuffer _quadVertexBuffer;
    GLBuffer _quadIndexBuffer;
    std::int64_t _numberQuads = 0;

    RenderPass _pass;
    VisitState _visitState;

    bool _glViewAssigned = false;
    bool _useVAO = false;       // chosen at initGLView from the configuration
    bool _useMapBuffer = false; // VAO support does not imply GL_OES_mapbuffer
    std::int64_t _drawnBatches = 0;
    std::int64_t _drawnVertices = 0;
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr; // owned (one reference)
};

} // namespace gale
