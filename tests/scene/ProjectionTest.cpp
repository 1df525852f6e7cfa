// The director's projections and point conversion, on a window given through the test hook.
#include "scene/Director.h"

#include "Recording.h"
#include "core/Vec4.h"
#include "support/ClipSpace.h"
#include "support/DirectorTestHook.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::clipOf;
using test::DirectorTestHook;

class ProjectionTest : public test::SceneFixture {
protected:
    Director* director() { return Director::getInstance(); }
};

TEST_F(ProjectionTest, TwoAndThreeDimensionalProjectionsFrameTheWindow) {
    Director* d = director();
    DirectorTestHook::setWinSize(d, Size(480, 320));
    EXPECT_EQ(d->getProjection(), Director::Projection::_3D); // the configuration's default
    EXPECT_NEAR(d->getZEye(), 276.67f, 0.01f);

    for (Director::Projection mode : {Director::Projection::_2D, Director::Projection::_3D}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Mat4 shifted;
        shifted.m[12] = 5.0f;
        d->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, shifted);
        d->setProjection(mode);
        EXPECT_EQ(d->getProjection(), mode);
        EXPECT_EQ(d->getModelViewMatrix(), Mat4());
        // The window plane fills the viewport in both modes.
        const Vec4 lowerLeft = clipOf(d->getProjectionMatrix(), 0, 0, 0);
        const Vec4 upperRight = clipOf(d->getProjectionMatrix(), 480, 320, 0);
        // 3-D: the eye distance's divisor 1.1566 is a little off the exact 2 tan 30 degrees.
        EXPECT_NEAR(lowerLeft.x, -1.0f, 3e-3f);
        EXPECT_NEAR(lowerLeft.y, -1.0f, 3e-3f);
        EXPECT_NEAR(upperRight.x, 1.0f, 3e-3f);
        EXPECT_NEAR(upperRight.y, 1.0f, 3e-3f);
        // Top-left view points to scene points (3-D within the divisor's half-point error).
        const float tolerance = mode == Director::Projection::_2D ? 1e-2f : 0.5f;
        const Vec2 topLeft = d->convertToGL(Vec2(0, 0));
        const Vec2 bottomRight = d->convertToGL(Vec2(480, 320));
        const Vec2 middle = d->convertToGL(Vec2(120, 80));
        EXPECT_NEAR(topLeft.x, 0.0f, tolerance);
        EXPECT_NEAR(topLeft.y, 320.0f, tolerance);
        EXPECT_NEAR(bottomRight.x, 480.0f, tolerance);
        EXPECT_NEAR(bottomRight.y, 0.0f, tolerance);
        EXPECT_NEAR(middle.x, 120.0f, tolerance);
        EXPECT_NEAR(middle.y, 240.0f, tolerance);
    }
    // 2-D covers z from -1024 to 1024; 3-D's far plane lies at zEye + h/2 from the eye.
    d->setProjection(Director::Projection::_2D);
    EXPECT_NEAR(clipOf(d->getProjectionMatrix(), 0, 0, 1024).z, -1.0f, 1e-4f);
    EXPECT_NEAR(clipOf(d->getProjectionMatrix(), 0, 0, -1024).z, 1.0f, 1e-4f);
    d->setProjection(Director::Projection::_3D);
    EXPECT_NEAR(clipOf(d->getProjectionMatrix(), 240, 160, 276.67f - 436.67f).z, 1.0f, 1e-3f);

    // Custom records the mode and leaves the matrices to the caller.
    const Mat4 before = d->getProjectionMatrix();
    d->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(d->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(d->getProjectionMatrix(), before);

    Mat4 clip;
    d->GLToClipTransform(&clip);
    EXPECT_EQ(clip, before);
    d->GLToClipTransform(nullptr); // nothing to write
}

TEST_F(ProjectionTest, AWindowWithoutAreaChangesNoMatrix) {
    Director* d = director();
    d->setProjection(Director::Projection::_2D);
    EXPECT_EQ(d->getProjectionMatrix(), Mat4());
    EXPECT_EQ(d->getProjection(), Director::Projection::_2D);
}

} // namespace
} // namespace gale
