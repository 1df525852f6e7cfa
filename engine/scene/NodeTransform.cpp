// Node placement: the setters and their dirty flags, the lazily rebuilt node-to-parent matrix and
// its relatives, and the depth-first visit that refreshes model-view transforms and draws.
#include "scene/Node.h"

#include "core/MathBase.h"
#include "renderer/Renderer.h"
#include "scene/SceneContext.h"
#include "scene/internal/DrawOrder.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gale {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;

using Lanes = float __attribute__((vector_size(16)));

// Column `i` of a matrix, loaded alone (an array of all four would be copied whole).
Lanes column(const Mat4& matrix, int i) {
    Lanes lanes;
    std::memcpy(&lanes, matrix.m + 4 * i, sizeof(lanes));
    return lanes;
}

// The last column of parent x local for a local matrix of the 2-D affine form (only m0, m1, m4, m5,
// m10, m12, m13, m14 and m15 = 1 can be other than 0): the translation. Alone, for a node whose
// other columns stand.
void translateByAffine2D(const Mat4& parent, const Mat4& local, Mat4* out) {
    const float* c = local.m;
    const Lanes translation =
        column(parent, 0) * c[12] + column(parent, 1) * c[13] + column(parent, 2) * c[14] + column(parent, 3);
    std::memcpy(out->m + 12, &translation, sizeof(translation));
}

// out = parent x local for such a local matrix. The products with local's zeros are left out; the
// rest are summed in the order of the general product, so the result equals it.
void multiplyByAffine2D(const Mat4& parent, const Mat4& local, Mat4* out) {
    const float* c = local.m;
    const Lanes p0 = column(parent, 0), p1 = column(parent, 1);
    const Lanes product[3] = {
        p0 * c[0] + p1 * c[1],
        p0 * c[4] + p1 * c[5],
        column(parent, 2) * c[10],
    };
    std::memcpy(out->m, product, sizeof(product));
    translateByAffine2D(parent, local, out);
}
// Applies the two in-plane angles apart (rotation X unlike rotation Y) to the 2 x 2 part of a
// rotation (m0, m1, m4, m5), as the general build does. Kept out of line: most nodes never need it.
[[gnu::noinline]] void applyRotationSkew(float rotationZX, float rotationZY, float* r) {
    const float radX = -rotationZX * MATH_DEG_TO_RAD;
    const float radY = -rotationZY * MATH_DEG_TO_RAD;
    const float cx = std::cos(radX), sx = std::sin(radX);
    const float cy = std::cos(radY), sy = std::sin(radY);
    const float m0 = r[0], m1 = r[1], m4 = r[2], m5 = r[3];
    r[0] = cy * m0 - sx * m1;
    r[2] = cy * m4 - sx * m5;
    r[1] = sy * m0 + cx * m1;
    r[3] = sy * m4 + cx * m5;
}
} // namespace

// ---- Scale ----

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markShapeDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markShapeDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markShapeDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markShapeDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markShapeDirty();
}

// ---- Position ----

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void Node::getPosition(float* x, float* y) const {
    if (x) {
        *x = _position.x;
    }
    if (y) {
        *y = _position.y;
    }
}

void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

// ---- Skew, anchor, size, visibility ----

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markShapeDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markShapeDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (_anchorPoint.equals(anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    _anchorPointInPoints = {_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y};
    markShapeDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = {contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y};
    markShapeDirty();
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
    if (_visible == visible) {
        return;
    }
    _visible = visible;
    if (_visible) {
        markTransformDirty();
    }
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markShapeDirty();
}

// ---- Rotation ----

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) {
        return;
    }
    _rotationZ_X = _rotationZ_Y = rotation;
    markShapeDirty();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markShapeDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markShapeDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markShapeDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    updateRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    markShapeDirty();
}

void Node::updateRotationQuat() {
    // When the two in-plane angles differ they are applied separately in the transform, so the
    // quaternion carries only the rotations about X and Y.
    const float halfRadX = _rotationX * 0.5f * MATH_DEG_TO_RAD;
    const float halfRadY = _rotationY * 0.5f * MATH_DEG_TO_RAD;
    const float halfRadZ = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * 0.5f * MATH_DEG_TO_RAD : 0.0f;
    const float sx = std::sin(halfRadX), cx = std::cos(halfRadX);
    const float sy = std::sin(halfRadY), cy = std::cos(halfRadY);
    const float sz = std::sin(halfRadZ), cz = std::cos(halfRadZ);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    // Clamped: rounding can push the sine a hair past 1, where asin has no value.
    const float sinY = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * (y * w - x * z)));
    _rotationY = std::asin(sinY) * kRadiansToDegrees;
    // Two-argument arctangent, so half turns read back as half turns.
    _rotationZ_X = -std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
    _rotationZ_Y = _rotationZ_X;
}

// ---- Matrices ----

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) {
        return _transform;
    }
    if (_shapeDirty) {
        // Each of the four is 0 or -0: their bits but the sign are all clear (one test for four compares).
        const std::uint32_t magnitudes =
            (std::bit_cast<std::uint32_t>(_skewX) | std::bit_cast<std::uint32_t>(_skewY) |
             std::bit_cast<std::uint32_t>(_rotationQuat.x) | std::bit_cast<std::uint32_t>(_rotationQuat.y)) &
            0x7fffffffu;
        _transformIs2D = magnitudes == 0 && !_useAdditionalTransform;
    }
    if (_transformIs2D) {
        buildTransform2D();
    } else {
        buildTransform();
    }
    _shapeDirty = false;
    _transformDirty = false;
    return _transform;
}

void Node::buildTransform() const {
    ++_shapeVersion;
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    const bool anchorAtOrigin = _anchorPointInPoints.equals(Vec2::ZERO);
    if (!needsSkew && !anchorAtOrigin) {
        x -= anchor.x;
        y -= anchor.y;
    }

    Mat4 translation;
    Mat4::createTranslation(x + anchor.x, y + anchor.y, z, &translation);
    Mat4::createRotation(_rotationQuat, &_transform);

    if (_rotationZ_X != _rotationZ_Y) {
        const float radX = -_rotationZ_X * MATH_DEG_TO_RAD;
        const float radY = -_rotationZ_Y * MATH_DEG_TO_RAD;
        const float cx = std::cos(radX), sx = std::sin(radX);
        const float cy = std::cos(radY), sy = std::sin(radY);
        float* m = _transform.m;
        const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    _transform = translation * _transform;
    _transform.translate(-anchor.x, -anchor.y, 0.0f);

    float* m = _transform.m;
    if (_scaleX != 1.0f) {
        m[0] *= _scaleX, m[1] *= _scaleX, m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m[4] *= _scaleY, m[5] *= _scaleY, m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m[8] *= _scaleZ, m[9] *= _scaleZ, m[10] *= _scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        skew.m[1] = std::tan(_skewY * MATH_DEG_TO_RAD);
        skew.m[4] = std::tan(_skewX * MATH_DEG_TO_RAD);
        _transform = _transform * skew;
        if (!anchorAtOrigin) {
            const Vec2& p = _anchorPointInPoints;
            m[12] += m[0] * -p.x + m[4] * -p.y;
            m[13] += m[1] * -p.x + m[5] * -p.y;
        }
    }

    if (_useAdditionalTransform) {
        _transform = _transform * _additionalTransform;
    }
}

// The general build above with the zero terms of a rotation about Z left out: every remaining
// product and sum is the one the general build makes, in the same order, so the results are equal.
// Only a change of shape rebuilds the whole matrix; a move writes the translation from the kept parts.
void Node::buildTransform2D() const {
    float* m = _transform.m;
    if (_shapeDirty) {
        ++_shapeVersion;
        _scaledAnchor = Vec2(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
        // Vec2::equals with zero, written out.
        _anchorShifts =
            std::fabs(_anchorPointInPoints.x) >= FLT_EPSILON || std::fabs(_anchorPointInPoints.y) >= FLT_EPSILON;
        const float z2 = _rotationQuat.z + _rotationQuat.z;
        const float zz2 = _rotationQuat.z * z2;
        const float wz2 = _rotationQuat.w * z2;
        // The rotation's 2 x 2 part: m0, m1, m4, m5.
        float r[4] = {1.0f - zz2, wz2, -wz2, 1.0f - zz2};
        if (_rotationZ_X != _rotationZ_Y) {
            applyRotationSkew(_rotationZ_X, _rotationZ_Y, r);
        }
        const float r0 = r[0], r1 = r[1], r4 = r[2], r5 = r[3];
        m[0] = r0 * _scaleX;
        m[1] = r1 * _scaleX;
        m[2] = 0.0f;
        m[3] = 0.0f;
        m[4] = r4 * _scaleY;
        m[5] = r5 * _scaleY;
        m[6] = 0.0f;
        m[7] = 0.0f;
        m[8] = 0.0f;
        m[9] = 0.0f;
        m[10] = _scaleZ;
        m[11] = 0.0f;
        m[15] = 1.0f;
        // The anchor offset is taken through the unscaled rotation, as the general build does.
        _anchorThroughRotation = Vec2(r0 * -_scaledAnchor.x + r4 * -_scaledAnchor.y,
                                      r1 * -_scaledAnchor.x + r5 * -_scaledAnchor.y);
    }
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    if (_anchorShifts) {
        x -= _scaledAnchor.x;
        y -= _scaledAnchor.y;
    }
    m[12] = _anchorThroughRotation.x + (x + _scaledAnchor.x);
    m[13] = _anchorThroughRotation.y + (y + _scaledAnchor.y);
    m[14] = _positionZ;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformIs2D = false;
    _shapeDirty = true; // the next build starts from the node's values again
    _transformDirty = false;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->getParent()) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p; p = p->getParent()) {
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec4 point(worldPoint.x, worldPoint.y, 0.0f, 1.0f);
    getWorldToNodeTransform().transformVector(&point);
    return {point.x, point.y};
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec4 point(nodePoint.x, nodePoint.y, 0.0f, 1.0f);
    getNodeToWorldTransform().transformVector(&point);
    return {point.x, point.y};
}

Rect Node::getBoundingBox() const {
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- Visiting ----

void Node::applyNormalizedPosition(std::uint32_t parentFlags) {
    // A normalized position needs a parent to be a fraction of; without one it waits.
    if (_parent && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        _position = {_normalizedPosition.x * size.width, _normalizedPosition.y * size.height};
        markTransformDirty();
        _normalizedPositionDirty = false;
    }
}

std::uint32_t Node::processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (_usingNormalizedPosition) {
        applyNormalizedPosition(parentFlags);
    }
    std::uint32_t flags = parentFlags;
    flags |= _transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0;
    flags |= _contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0;
    if (flags & FLAGS_DIRTY_MASK) {
        const Mat4& local = getNodeToParentTransform();
        // A subclass may return a matrix of its own; only the node's own 2-D matrix takes the short product.
        if (_transformIs2D && &local == &_transform) {
            const bool fromParent = _parent && &parentTransform == &_parent->_modelViewTransform;
            if (fromParent && _columnsFromParent && _columnsFromParentVersion == _parent->_modelViewColumnsVersion &&
                _columnsFromShapeVersion == _shapeVersion) {
                // Only the translations moved: the other columns are the products they were.
                translateByAffine2D(parentTransform, local, &_modelViewTransform);
            } else {
                multiplyByAffine2D(parentTransform, local, &_modelViewTransform);
                ++_modelViewColumnsVersion;
                _columnsFromParent = fromParent;
                _columnsFromParentVersion = fromParent ? _parent->_modelViewColumnsVersion : 0;
                _columnsFromShapeVersion = _shapeVersion;
            }
        } else {
            _modelViewTransform = parentTransform * local;
            ++_modelViewColumnsVersion;
            _columnsFromParent = false;
        }
        ++_modelViewVersion;
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    // The scene puts each visiting camera's flag on the renderer's visit state for its pass.
    const SceneContext* context = SceneContext::orConstruction(_sceneContext);
    return isVisitableInPass(context ? context->renderer : nullptr);
}

bool Node::isVisitableInPass(const Renderer* renderer) const {
    return !renderer || renderer->getVisitState().isVisibleWithMask(_cameraMask);
}

void Node::pushVisitTransform(Renderer* renderer, const Mat4& transform) {
    if (renderer) {
        renderer->getVisitState().pushModelViewMatrix(transform);
    }
}

void Node::popVisitTransform(Renderer* renderer) {
    if (renderer) {
        renderer->getVisitState().popModelViewMatrix();
    }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Code that reads the pass's model-view stack (drawing nodes) sees this node's matrix.
    VisitState* state = renderer ? &renderer->getVisitState() : nullptr;
    if (state) {
        state->pushModelViewMatrix(_modelViewTransform);
    }
    const bool visibleByCamera = !state || state->isVisibleWithMask(_cameraMask);
    if (_children.empty()) {
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
    } else {
        visitWithChildren(renderer, flags, visibleByCamera);
    }
    if (state) {
        state->popModelViewMatrix();
    }
}

void Node::visitWithChildren(Renderer* renderer, std::uint32_t flags, bool visibleByCamera) {
    sortAllChildren();
    detail::visitInDrawOrder(
        _children, [&](Node* child) { child->visit(renderer, _modelViewTransform, flags); },
        [&] {
            if (visibleByCamera) {
                draw(renderer, _modelViewTransform, flags);
            }
        });
}

void Node::visit() {
    // The tree's renderer; a node visited outside any tree (into a render texture) uses the
    // construction context's.
    const SceneContext* context = SceneContext::orConstruction(_sceneContext);
    Renderer* renderer = context ? context->renderer : nullptr;
    visit(renderer, renderer ? renderer->getVisitState().getModelViewMatrix() : Mat4::IDENTITY,
          FLAGS_TRANSFORM_DIRTY);
}

void Node::draw(Renderer*, const Mat4&, std::uint32_t) {}

void Node::draw() {
    const SceneContext* context = SceneContext::orConstruction(_sceneContext);
    draw(context ? context->renderer : nullptr, _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

} // namespace gale
