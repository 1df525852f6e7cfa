/*
 * Camera builds a view matrix from the node's world transform and a projection from the scene
 * context's window and projection mode, and caches both along with their product. `create`
 * allocates, frames the window with `initDefault` and autoreleases the camera. The view is rebuilt
 * only when a byte-wise comparison shows the world transform changed, which also marks the
 * view-projection for rebuilding. The camera joins its scene's camera list on `onEnter` and leaves
 * it on `onExit` and in the destructor, all through `setScene`. `onSceneContextChanged` frames a
 * camera later when no window existed at construction.
 */
#include "scene/Camera.h"

#include "core/Quaternion.h"
#include "scene/SceneContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace gale {

namespace {
// Converts the Euler angles from `lookAt`, computed in radians, into the degrees that
// `setRotation3D` takes.
constexpr float kDegreesPerRadian = 57.29578f;
// The orthographic depth range runs symmetrically around z = 0, so 2-D nodes with small positive
// or negative z stay inside the volume.
constexpr float kOrthoNear = -1024.0f;
constexpr float kOrthoFar = 1024.0f;
constexpr float kPerspectiveFov = 60.0f;
constexpr float kPerspectiveNear = 10.0f;
} // namespace

Camera* Camera::create() {
    // `std::nothrow` turns a failed allocation into the null return instead of an exception.
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    // Framing happens before autorelease; its result is ignored because `initDefault` returns true
    // on every path.
    camera->initDefault();
    camera->autorelease();
    return camera;
}

Camera::~Camera() {
    // A camera destroyed while listed (its scene died first, or it never exited) leaves no dangling entry.
    setScene(nullptr);
    // Clearing the static pointer keeps `getVisitingCamera` from returning a destroyed camera.
    if (s_visitingCamera == this) {
        s_visitingCamera = nullptr;
    }
}

void Camera::onSceneContextChanged() {
    // Only a camera that has not framed a window yet is set up again, so a framed camera keeps its
    // projection and position when it moves to another context.
    if (_sceneContext && !_framed) {
        initDefault();
    }
}

bool Camera::initDefault() {
    // The tree's context; a camera being made has none yet and frames the construction context's window.
    const SceneContext* context = SceneContext::orConstruction(_sceneContext);
    if (!context) {
        return true;
    }
    const Size size = context->winSize;
    // Written as a negated test so that a NaN width or height, which fails every comparison, also
    // counts as no window.
    if (!(size.width > 0.0f && size.height > 0.0f)) {
        return true; // no window yet: nothing to frame; the projection change sets it up later
    }
    _framed = true;
    switch (context->projection) {
    case SceneContext::Projection::_2D:
        // The orthographic zoom is the window size itself; for a 960 x 640 window the projection
        // spans x 0..960, y 0..640, z -1024..1024.
        _zoom = Vec2(size.width, size.height);
        _nearPlane = kOrthoNear;
        _farPlane = kOrthoFar;
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, kOrthoNear, kOrthoFar, &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case SceneContext::Projection::_3D: {
        const float zEye = context->getZEye();
        _fieldOfView = kPerspectiveFov;
        _aspectRatio = size.width / size.height;
        _nearPlane = kPerspectiveNear;
        // The far plane lies half a window height beyond z = 0 as seen from the eye, so content
        // somewhat behind the z = 0 plane is still drawn.
        _farPlane = zEye + size.height / 2.0f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zEye));
        // Must follow `setPosition3D`: `lookAt` derives the view direction from the current
        // position, here the window centre at z = 0.
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    default:
        break;
    }
    return true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    // Builds an orthonormal basis: z points from the target to the eye, x = up × z, y = z × x;
    // these fill the rotation part of a matrix as its first three columns.
    Vec3 u = up;
    u.normalize();
    Vec3 z = getPosition3D() - target;
    z.normalize();
    Vec3 x;
    Vec3::cross(u, z, &x);
    if (x.length() < 1e-6f) {
        return; // up along the view direction: no orientation to derive
    }
    x.normalize();
    Vec3 y;
    Vec3::cross(z, x, &y);
    y.normalize();

    Mat4 rotation;
    rotation.m[0] = x.x;
    rotation.m[1] = x.y;
    rotation.m[2] = x.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = y.x;
    rotation.m[5] = y.y;
    rotation.m[6] = y.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = z.x;
    rotation.m[9] = z.y;
    rotation.m[10] = z.z;
    rotation.m[11] = 0.0f;
    Quaternion q;
    // The basis is turned into a quaternion and then into Euler angles (x from atan2, y from asin,
    // z from atan2) for `setRotation3D`.
    rotation.getRotation(&q);

    const float rx = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    // The clamp keeps rounding just past ±1 from making `asin` return NaN.
    const float ry = std::asin(std::clamp(2.0f * (q.w * q.y - q.z * q.x), -1.0f, 1.0f));
    const float rz = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    setRotation3D(Vec3(rx * kDegreesPerRadian, ry * kDegreesPerRadian, -rz * kDegreesPerRadian));
}

const Mat4& Camera::getViewMatrix() {
    const Mat4 world = getNodeToWorldTransform();
    // A raw byte comparison against the last inverted transform: any difference in any element,
    // however small, triggers a new inverse and marks the product dirty.
    if (std::memcmp(world.m, _viewInv.m, sizeof(world.m)) != 0) {
        _viewInv = world;
        _view = world;
        _view.inverse();
        _viewProjectionDirty = true;
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() {
    // Called first so that a camera that moved since the last call marks the product dirty before
    // it is tested.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

float Camera::getDepthInView(const Mat4& transform) const {
    // Recomputes the inverse rather than using the cache, since this const method cannot update
    // `_view`.
    Mat4 view = getNodeToWorldTransform();
    view.inverse();
    const float* v = view.m;
    const float* t = transform.m;
    // Only the third row of the view matrix is needed: it gives the view-space z of the
    // transform's translation (elements 12 to 14). A point in front of the camera has negative
    // view z, so the negation makes it positive.
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

void Camera::onEnter() {
    // Registers only when no scene is set yet, so re-entering the same tree does not change the
    // list.
    if (!_scene) {
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Unregisters before the node-level exit.
    setScene(nullptr);
    Node::onExit();
}

// Camera::setScene is defined in Scene.cpp, beside the camera list it edits.

} // namespace gale
