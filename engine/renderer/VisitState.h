// VisitState - what a scene visit keeps while it walks the tree for a pass: the model-view,
// projection and texture matrix stacks that drawing nodes push and pop, the flag of the camera
// being visited for, and the clip stack (stencil depth, scissor boxes) of clipping nodes. The
// renderer owns one next to its current pass; the director's matrix-stack operations work on it.
// Main thread only. Knows nothing of the scene.
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gale {

enum class MatrixStackType {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

class VisitState {
public:
    VisitState() { initMatrixStack(); }

    // Matrix stacks. Each keeps at least one matrix: a pop that would empty it is ignored (logged).
    /// Empties every stack and leaves one identity on each.
    void initMatrixStack();
    /// Pushes a copy of the top.
    void pushMatrix(MatrixStackType type);
    /// Pushes the model-view stack with the matrix as its top, as pushMatrix then loadMatrix do, but
    /// refers to the matrix instead of copying it (node visits do this for every node). The matrix
    /// is borrowed: it must stay in place until the matching pop. A change to the top copies it first.
    void pushModelViewMatrix(const Mat4& matrix) {
        if (_modelViewDepth < _modelViewEntries) {
            _modelViewMatrixStack[_modelViewDepth++].borrowed = &matrix;
        } else {
            pushModelViewMatrixGrowing(matrix);
        }
    }
    /// popMatrix of the model-view stack, inline for the visit.
    void popModelViewMatrix() {
        if (_modelViewDepth > 1) {
            --_modelViewDepth;
        } else {
            popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        }
    }
    void popMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    /// top = top x mat.
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    /// The top of the texture or projection stack, or of the model-view stack for any other value.
    const Mat4& getMatrix(MatrixStackType type) const;
    const Mat4& getModelViewMatrix() const { return _modelViewMatrixStack[_modelViewDepth - 1].get(); }
    const Mat4& getProjectionMatrix() const { return _projectionMatrixStack.back(); }
    const Mat4& getTextureMatrix() const { return _textureMatrixStack.back(); }

    // The camera being visited for: a node is drawn when its camera mask shares a bit with the
    // flag. Without a camera every node is.
    void setVisitingCameraFlag(bool hasCamera, std::uint16_t flag) {
        _hasCamera = hasCamera;
        _cameraFlag = flag;
    }
    bool isVisibleWithMask(std::uint16_t cameraMask) const { return !_hasCamera || (cameraMask & _cameraFlag) != 0; }

    // The clip stack. Nested stencil clips each take the next stencil bit; nested scissor clips
    // intersect with the box around them. The GL state a clip changes is kept here, never read back.
    /// The stencil depth before the push: the first stencil clip gets 0, so its bit is 1 << 0.
    int pushStencilLayer() { return _stencilDepth++; }
    void popStencilLayer() {
        if (_stencilDepth > 0) {
            --_stencilDepth;
        }
    }
    /// Stencil clips open now.
    int getStencilDepth() const { return _stencilDepth; }
    /// The scissor box in force (pixels), or null when no scissor clip is open.
    const Rect* getScissorBox() const { return _scissorBoxes.empty() ? nullptr : &_scissorBoxes.back(); }
    void pushScissorBox(const Rect& box) { _scissorBoxes.push_back(box); }
    void popScissorBox() {
        if (!_scissorBoxes.empty()) {
            _scissorBoxes.pop_back();
        }
    }

private:
    // A model-view entry either holds its matrix or refers to one a visited node owns (borrowed
    // non-null). Entries above the depth are kept for reuse, so a push in a steady frame writes no matrix.
    struct ModelViewEntry {
        const Mat4* borrowed = nullptr;
        Mat4 own;
        const Mat4& get() const { return borrowed ? *borrowed : own; }
    };
    /// The top entry as one that holds its own matrix.
    Mat4& ownModelViewTop();
    void pushModelViewMatrixGrowing(const Mat4& matrix);
    std::vector<ModelViewEntry> _modelViewMatrixStack;
    std::size_t _modelViewDepth = 0;
    std::size_t _modelViewEntries = 0; // _modelViewMatrixStack.size(), kept to spare the visit a division
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _hasCamera = false;
    std::uint16_t _cameraFlag = 0;

    int _stencilDepth = 0;
    std::vector<Rect> _scissorBoxes; // pixels, each the intersection with the one beneath
};

} // namespace gale
