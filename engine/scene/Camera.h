// Camera - a node that defines a view (the inverse of its world transform) and a projection. A scene
// renders its tree once per camera; while it does, that camera is the visiting camera: its
// view-projection is the projection, its flag filters the nodes visited (by their camera mask), and
// its view gives 3-D render commands their depth.
#pragma once

#include "core/Mat4.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "scene/Node.h"

#include <cstdint>

namespace gale {

class Scene;

class Camera : public Node {
public:
    /// The flag of a default camera: the one a scene renders last.
    static constexpr std::uint16_t DEFAULT_FLAG = 1;

    /// A camera set up for the director's projection (`initDefault`), owned by the current
    /// autorelease pool; null when allocation fails.
    static Camera* create();
    /// The camera the running scene is rendering with, or null.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    /// Set by the scene around each camera's pass.
    static void setVisitingCamera(Camera* camera) { s_visitingCamera = camera; }

    /// From the director's window size and projection: orthographic over the window in 2-D, a
    /// 60-degree perspective from the 3-D eye point in 3-D; a custom projection changes nothing.
    /// Always true.
    bool initDefault();

    /// Rotates the camera to face the target. An up vector along the view direction gives no
    /// orientation; the rotation is then kept as it was.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    /// The inverse of the node-to-world transform, recomputed when that transform changed.
    const Mat4& getViewMatrix();
    /// Projection x view, recomputed only when either changed.
    const Mat4& getViewProjectionMatrix();
    const Mat4& getProjectionMatrix() const { return _projection; }
    /// The negated view-space z of the transform's origin: larger is farther in front of the camera.
    float getDepthInView(const Mat4& transform) const;

    std::uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(std::uint16_t flag) { _cameraFlag = flag; }

    /// Registers with the scene it is in (when it has none yet), then enters as a node.
    void onEnter() override;
    /// Unregisters from its scene, then exits as a node.
    void onExit() override;
    /// Moves this camera's entry to the scene's camera list (never listing it twice). Defined in
    /// Scene.cpp, with the list it edits: the camera's unit includes nothing of the scene.
    void setScene(Scene* scene);
    Scene* getSceneOfCamera() const { return _scene; }

    float getFOV() const { return _fieldOfView; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

protected:
    Camera() = default;
    ~Camera() override;

    Scene* _scene = nullptr; // not retained; the scene's camera list holds this camera while set
    Mat4 _projection;
    Mat4 _view;
    Mat4 _viewInv;
    Mat4 _viewProjection;
    float _fieldOfView = 0.0f; // degrees
    Vec2 _zoom;
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    bool _viewProjectionDirty = true;
    std::uint16_t _cameraFlag = DEFAULT_FLAG;
    bool _framed = false; // initDefault found a window to frame

    /// A camera that found no window to frame when made frames its new context's.
    void onSceneContextChanged() override;

private:
    inline static Camera* s_visitingCamera = nullptr; // borrowed, only while a scene renders
};

} // namespace gale
