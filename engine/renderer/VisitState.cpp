/*
 * Implements the matrix stacks. Projection and texture are plain vectors of matrices; model-view
 * is a vector of reusable entries, each either referring to a node's matrix or holding a copy.
 * Pushing a borrowed matrix costs only a pointer write, and any change to a borrowed top first
 * copies it into its entry, so a node's matrix is never written.
 */
#include "renderer/VisitState.h"

#include "core/Log.h"

namespace gale {

namespace {
// The model-view stack has no vector of matrices, so callers branch to it before asking; it and
// unknown values give null.
std::vector<Mat4>* stackFor(std::vector<Mat4>& projection, std::vector<Mat4>& texture, MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return &projection;
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return &texture;
    default:
        return nullptr;
    }
}
} // namespace

void VisitState::initMatrixStack() {
    // assign also drops the spare entries above the depth, so the reuse cache starts over.
    _modelViewMatrixStack.assign(1, ModelViewEntry{});
    _modelViewEntries = 1;
    _modelViewDepth = 1;
    _projectionMatrixStack.assign(1, Mat4());
    _textureMatrixStack.assign(1, Mat4());
}

Mat4& VisitState::ownModelViewTop() {
    ModelViewEntry& top = _modelViewMatrixStack[_modelViewDepth - 1];
    if (top.borrowed) {
        top.own = *top.borrowed;
        top.borrowed = nullptr;
    }
    return top.own;
}

// Reached only when every entry is in use, so the new entry's index is the old depth: for example,
// depth 3 of 3 entries grows to 4 and writes entry 3.
void VisitState::pushModelViewMatrixGrowing(const Mat4& matrix) {
    _modelViewMatrixStack.emplace_back();
    _modelViewEntries = _modelViewMatrixStack.size();
    _modelViewMatrixStack[_modelViewDepth++].borrowed = &matrix;
}

void VisitState::pushMatrix(MatrixStackType type) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        if (_modelViewDepth == _modelViewMatrixStack.size()) {
            _modelViewMatrixStack.emplace_back();
            _modelViewEntries = _modelViewMatrixStack.size();
        }
        // A borrowed top is borrowed again; an owned one is copied.
        const ModelViewEntry& below = _modelViewMatrixStack[_modelViewDepth - 1];
        // These references are taken only after the growth above, because emplace_back may
        // reallocate the vector.
        ModelViewEntry& entry = _modelViewMatrixStack[_modelViewDepth];
        entry.borrowed = below.borrowed;
        if (!below.borrowed) {
            entry.own = below.own;
        }
        ++_modelViewDepth;
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        Mat4 top = stack->back(); // copied first: push_back may move the storage
        stack->push_back(top);
    }
}

void VisitState::popMatrix(MatrixStackType type) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        if (_modelViewDepth <= 1) {
            log("Director: pop of the last matrix on a stack ignored");
            return;
        }
        // The entry stays in place for the next push to overwrite.
        --_modelViewDepth;
        return;
    }
    auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type);
    if (!stack) {
        return;
    }
    if (stack->size() <= 1) {
        log("Director: pop of the last matrix on a stack ignored");
        return;
    }
    stack->pop_back();
}

void VisitState::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        ModelViewEntry& top = _modelViewMatrixStack[_modelViewDepth - 1];
        top.own = mat; // before the pointer is cleared: mat may be the borrowed matrix itself
        top.borrowed = nullptr;
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back() = mat;
    }
}

void VisitState::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        // Copies a borrowed top first, so the multiplication never writes into the visited node's
        // matrix.
        ownModelViewTop().multiply(mat);
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back().multiply(mat);
    }
}

const Mat4& VisitState::getMatrix(MatrixStackType type) const {
    switch (type) {
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    default:
        return getModelViewMatrix();
    }
}

} // namespace gale
