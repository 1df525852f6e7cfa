#include "renderer/RenderCommand.h"

#include "core/Mat4.h"

namespace gale {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, std::uint32_t flags) {
    _globalOrder = globalZOrder;
    _depth = 0.0f;
    if (flags & FLAGS_RENDER_AS_3D) {
        _is3D = true;
        _origin[0] = modelViewTransform.m[12];
        _origin[1] = modelViewTransform.m[13];
        _origin[2] = modelViewTransform.m[14];
    } else {
        _is3D = false;
    }
}

void RenderCommand::updateDepth(const Mat4& view) {
    if (!_is3D) {
        return;
    }
    const float* v = view.m;
    _depth = -(v[2] * _origin[0] + v[6] * _origin[1] + v[10] * _origin[2] + v[14]);
}

} // namespace gale
