/*
 * Computes a 3-D command's view depth: the negated view-space z of its origin.
 */
#include "renderer/RenderCommand.h"

#include "core/Mat4.h"

namespace gale {

void RenderCommand::updateDepth(const Mat4& view) {
    if (!_is3D) {
        return;
    }
    const float* v = view.m;
    _depth = -(v[2] * _origin[0] + v[6] * _origin[1] + v[10] * _origin[2] + v[14]);
}

} // namespace gale
