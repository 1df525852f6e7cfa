// System-font labels through the platform's text bitmaps on the headless context: English in
// "Helvetica" and Chinese with no font name draw their ink inside the label's box and nowhere else.
#include "platform/linux/LinuxDevice.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace gale {
namespace {

class SystemFontLabelTest : public test::GLTest {
protected:
    SystemFontLabelTest() : GLTest(160, 64) {}
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        Device::setBackend(&_device);
        _director = test::startDirectorWithGLView(Size(160, 64));
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            test::purgeDirector();
        }
        Device::setBackend(nullptr);
        test::GLTest::TearDown();
    }

    // Counts lit pixels inside and outside the box (scene points, origin lower left), one pixel of
    // slack around the box for filtering.
    void countInk(const Rect& box, int& inside, int& outside) const {
        inside = outside = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const test::Rgba p = pixel(x, height() - 1 - y);
                if (p.r + p.g + p.b < 60) {
                    continue;
                }
                const bool in = x >= box.getMinX() - 1 && x <= box.getMaxX() + 1 && y >= box.getMinY() - 1 &&
                                y <= box.getMaxY() + 1;
                ++(in ? inside : outside);
            }
        }
    }

    LinuxDevice _device;
    test::FrameDriver _driver;
    Director* _director = nullptr;
};

TEST_F(SystemFontLabelTest, EnglishAndChineseInkStaysInsideTheirBoxes) {
    const struct {
        const char* text;
        const char* font;
    } cases[] = {{"Hello AV", "Helvetica"}, {"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Scene* scene = Scene::create();
        Label* label = Label::createWithSystemFont(c.text, c.font, 24);
        ASSERT_NE(label, nullptr);
        label->setPosition(80, 32);
        scene->addChild(label);
        if (_director->getRunningScene()) {
            _director->replaceScene(scene);
        } else {
            _director->runWithScene(scene);
        }
        _driver.step(2);
        const Rect box = label->getBoundingBox();
        EXPECT_GT(box.size.width, 40.0f);
        EXPECT_GT(box.size.height, 20.0f);
        int inside = 0;
        int outside = 0;
        countInk(box, inside, outside);
        EXPECT_GT(inside, 80);
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
} // namespace gale
