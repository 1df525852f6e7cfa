#include "renderer/RenderCommand.h"

#include "renderer/RendererHost.h"

namespace gale {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, std::uint32_t flags) {
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        _is3D = true;
        const RendererHost* host = getRendererHost();
        _depth = host ? host->getDepthInVisitingView(modelViewTransform) : 0.0f;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

} // namespace gale
