// Scene - the root of a tree the director can run. It fills the window and renders its tree once per
// frame for the director. Cameras (which render the tree once each) join with the camera nodes.
#pragma once

#include "scene/Node.h"

#include <string>

namespace gale {

class Renderer;

class Scene : public Node {
public:
    /// A new scene the size of the window, owned by the current autorelease pool; null on failure.
    static Scene* create();

    /// Content size = the director's window size in points. Returns true.
    bool init() override;
    /// "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    /// Visits the tree with the renderer (which may be null: nothing is drawn then).
    virtual void render(Renderer* renderer);

protected:
    /// Places the scene by its lower-left corner, with the anchor in its middle.
    Scene();
    ~Scene() override;
};

} // namespace gale
