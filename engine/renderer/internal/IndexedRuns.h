// The run-by-material drawing that the quad and triangle batches share: one glDrawElements per run of
// entries with one non-zero material id, from the index buffer already bound.
#pragma once

#include "renderer/Renderer.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace gale {

template <class Entries, class IndexCount>
void Renderer::drawIndexedRuns(const Entries& entries, IndexCount indexCount) {
    std::int64_t start = 0;
    std::int64_t pending = 0;
    const auto drawPending = [&] {
        detail::gl().drawElements(GL_TRIANGLES, static_cast<GLsizei>(pending), GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * 2));
        ++_drawnBatches;
        _drawnVertices += pending;
        start += pending;
        pending = 0;
    };
    for (const auto& entry : entries) {
        const std::uint32_t materialID = entry.command->getMaterialID();
        if (materialID != _lastMaterialID || materialID == 0) {
            if (pending > 0) {
                drawPending();
            }
            entry.command->useMaterial(_pass);
            _lastMaterialID = materialID;
        }
        pending += indexCount(entry);
    }
    if (pending > 0) {
        drawPending();
    }
}

} // namespace gale
