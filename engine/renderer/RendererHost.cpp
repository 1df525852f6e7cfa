#include "renderer/RendererHost.h"

namespace gale {

namespace {
RendererHost* g_rendererHost = nullptr; // borrowed; the owner clears it when it goes
} // namespace

RendererHost* getRendererHost() { return g_rendererHost; }

void setRendererHost(RendererHost* host) { g_rendererHost = host; }

} // namespace gale
