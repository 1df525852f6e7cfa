/*
 * Provides one default pass, built on first use and shared after.
 */
#include "renderer/RenderPass.h"

namespace gale {

const RenderPass& RenderPass::none() {
    static const RenderPass pass;
    return pass;
}

} // namespace gale
