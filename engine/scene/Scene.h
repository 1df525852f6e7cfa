// Scene - the root of a tree the director can run. It fills the window, owns a default camera, and
// renders its tree once per visible camera, the cameras with another flag first and the default
// camera last, so the ordinary 2-D view draws on top.
#pragma once

#include "core/RefPtr.h"
#include "scene/Node.h"

#include <string>
#include <vector>

namespace gale {

class Camera;
class Renderer;

class EventListenerCustom;

class Scene : public Node {
public:
    /// A new scene the size of the window, owned by the current autorelease pool; null on failure.
    static Scene* create();

    /// Content size = the window size in points (of the construction context: the scene has none
    /// yet; a scene that enters a context with no size takes its window's). Returns true.
    bool init() override;
    /// "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    /// Visits the tree once per visible camera with that camera's view-projection as the projection,
    /// drawing each pass with the renderer (which may be null: nothing is drawn then).
    virtual void render(Renderer* renderer);

    /// The cameras registered with this scene, in the order they joined (not retained).
    const std::vector<Camera*>& getCameras() const { return _cameras; }
    /// The camera made with the scene (a child of it); null if it could not be made.
    Camera* getDefaultCamera() const { return _defaultCamera.get(); }
    /// Sets the default camera up again for the director's current projection.
    void onProjectionChanged();

protected:
    Scene* asScene() const override { return const_cast<Scene*>(this); }
    /// Listens for projection changes on the new context's dispatcher; takes its window size when
    /// the scene has none.
    void onSceneContextChanged() override;
    /// Places the scene by its lower-left corner, with the anchor in its middle, and adds the default
    /// camera.
    Scene();
    ~Scene() override;

private:
    friend class Camera;
    std::vector<Camera*> _cameras; // not retained: each camera removes itself when it leaves
    RefPtr<Camera> _defaultCamera; // also held as a child
    RefPtr<EventListenerCustom> _projectionListener;
};

} // namespace gale
