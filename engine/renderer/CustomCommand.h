// CustomCommand - a command whose drawing is a callback the issuing node supplies; the renderer
// flushes its batches and then runs it.
#pragma once

#include "renderer/RenderCommand.h"

#include <functional>

namespace gale {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override = default;

    /// Stores the global Z order only (3-D flag and depth keep their values).
    void init(float globalZOrder);
    void init(float globalZOrder, const Mat4& modelViewTransform, std::uint32_t flags) {
        RenderCommand::init(globalZOrder, modelViewTransform, flags);
    }
    /// Runs the callback; nothing when it is empty.
    void execute() const;

    std::function<void()> func;
};

} // namespace gale
