#include "scene/Scene.h"

#include "renderer/RenderPass.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/SceneContext.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"

#include <algorithm>
#include <new>

namespace gale {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Held by the scene too, so removing it from the children cannot leave the pointer dangling.
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        addChild(_defaultCamera.get());
    }
}

void Scene::onSceneContextChanged() {
    if (!_sceneContext) {
        return;
    }
    // Every projection change re-initialises the default camera, for as long as the scene lives.
    if (!_projectionListener && _eventDispatcher) {
        _projectionListener =
            _eventDispatcher->addCustomEventListener("director_projection_changed", [this](EventCustom*) {
                onProjectionChanged();
            });
    }
    if (getContentSize().equals(Size::ZERO)) {
        setContentSize(_sceneContext->winSize);
    }
}

Scene::~Scene() {
    if (_projectionListener && _eventDispatcher) {
        _eventDispatcher->removeEventListener(_projectionListener.get());
    }
    // The cameras still listed are released with the children after this body: unlink them first.
    const std::vector<Camera*> cameras = _cameras;
    for (Camera* camera : cameras) {
        camera->setScene(nullptr);
    }
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(SceneContext::windowSize(_sceneContext));
    return true;
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

void Scene::onProjectionChanged() {
    if (_defaultCamera) {
        _defaultCamera->initDefault();
    }
}

void Scene::render(Renderer* renderer) {
    const Mat4 transform = getNodeToParentTransform();
    // The pass the renderer holds when the scene starts (its owner's) is what each camera's pass
    // starts from.
    const RenderPass ownerPass = renderer ? renderer->getRenderPass() : RenderPass::none();
    const Scene* runningScene = _sceneContext ? _sceneContext->runningScene : nullptr;
    const auto pass = [&](Camera* camera) {
        Camera::setVisitingCamera(camera); // for the Part's getter; the visit reads the pass
        const Mat4& viewProjection = camera->getViewProjectionMatrix();
        if (renderer) {
            VisitState& state = renderer->getVisitState();
            state.setVisitingCameraFlag(true, camera->getCameraFlag());
            state.pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
            state.loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, viewProjection);
            // The camera's pass: its view-projection, its view for 3-D depth, and culling only for the
            // running scene's default camera (or with no scene running).
            RenderPass cameraPass = ownerPass;
            cameraPass.viewProjection = viewProjection;
            cameraPass.view = camera->getNodeToWorldTransform();
            cameraPass.view.inverse();
            cameraPass.isDefaultCamera = !runningScene || runningScene->getDefaultCamera() == camera;
            renderer->beginPass(cameraPass);
        }
        visit(renderer, transform, 0);
        if (renderer) {
            renderer->render();
            renderer->getVisitState().popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        }
    };
    Camera* defaultCamera = nullptr;
    // Indexed with a bounds check each step: a visit may add or remove cameras.
    for (std::size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        if (!camera->isVisible()) {
            continue;
        }
        if (camera->getCameraFlag() == Camera::DEFAULT_FLAG) {
            defaultCamera = camera;
            continue;
        }
        pass(camera);
    }
    if (defaultCamera) {
        pass(defaultCamera);
    }
    Camera::setVisitingCamera(nullptr);
    if (renderer) {
        renderer->getVisitState().setVisitingCameraFlag(false, 0);
        renderer->beginPass(ownerPass);
    }
}

// ---- The camera list ----

// The camera's side of its scene's list, kept here with the list it edits, so the camera needs
// nothing of the scene.
void Camera::setScene(Scene* scene) {
    if (_scene == scene) {
        return;
    }
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
        }
    }
}

} // namespace gale
