/*
 * Wraps the extension entry points for vertex arrays: creation checks the configuration and all
 * three entry points, while deletion checks only the delete entry point.
 */
#include "renderer/VertexArrays.h"

#include "renderer/Configuration.h"
#include "renderer/GLStateCache.h"
#include "renderer/internal/GLFunctions.h"

namespace gale::GL {

using detail::gl;

bool vertexArraysAvailable() {
    return Configuration::getInstance()->supportsShareableVAO() && gl().genVertexArraysOES &&
           gl().deleteVertexArraysOES && gl().bindVertexArrayOES;
}

std::uint32_t genVertexArray() {
    if (!vertexArraysAvailable()) {
        return 0;
    }
    GLuint name = 0;
    gl().genVertexArraysOES(1, &name);
    return name;
}

void deleteVertexArray(std::uint32_t name) {
    if (name == 0 || !gl().deleteVertexArraysOES) {
        return;
    }
    // Unbinding through the state cache first keeps the cache's record of the bound array from
    // naming a deleted one.
    bindVAO(0);
    const GLuint names[1] = {name};
    gl().deleteVertexArraysOES(1, names);
}

} // namespace gale::GL
