/*
 * Stages a screen test without game services. SetUp points file lookups at the resources and a
 * per-test folder, starts a director on a view scaled to the design size, and installs device
 * services over that folder. TearDown undoes these steps in reverse while the GL context is still
 * current. The touch helpers feed one-finger events into the view in window pixels. bridgeEvents
 * reads the analytics log back, and screenshot saves the frame buffer.
 */
#include "support/DirectorHarness.h"

#include "bridge/DeviceServices.h"
#include "support/LayoutUtil.h"

#include "core/FileUtils.h"
#include "core/Ref.h"
#include "core/Services.h"
#include "renderer/Image.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include <json/json.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace game::test {

namespace {

// The bridge's outside helpers, doing nothing.
class NoOpener : public gale::bridge::UrlOpener {
public:
    // Opens nothing and reports failure for every request.
    bool run(const std::vector<std::string>&) override { return false; }
};
class NoSchemes : public gale::bridge::SchemeProbe {
public:
    bool canOpen(const std::string&) override { return false; }
};

} // namespace

DirectorHarness::DirectorHarness(int width, int height) : GLTest(width, height) {}

DirectorHarness::~DirectorHarness() = default;

void DirectorHarness::SetUp() {
    GLTest::SetUp();
    if (IsSkipped()) {
        return;
    }
    // Both paths end in a slash, so file names can be appended directly.
    gale::FileUtils::getInstance()->setSearchPaths({GALE_RESOURCE_DIR "/"});
    gale::FileUtils::getInstance()->setWritablePath(_data.path().string() + "/");
    gale::Director* director = gale::test::startDirectorWithGLView(gale::Size(width(), height()));
    _view = new gale::test::EndingGLView(static_cast<float>(width()), static_cast<float>(height()));
    // NO_BORDER fills the whole window with the design size derived from the frame.
    const gale::Size design = LayoutUtil::designSizeForFrame(_view->getFrameSize());
    _view->setDesignResolutionSize(design.width, design.height, gale::ResolutionPolicy::NO_BORDER);
    director->setOpenGLView(_view);
    _bridge = std::make_unique<gale::bridge::DeviceServices>(
        _data.path().string() + "/", gale::bridge::DeviceSettings{}, std::make_unique<NoOpener>(),
        std::make_unique<NoSchemes>(), director->getScheduler());
    gale::bridge::DeviceServices::install(_bridge.get());
    glClearColor(0, 0, 0, 1);
}

void DirectorHarness::TearDown() {
    if (!IsSkipped()) {
        if (gale::Services::isLive("Director")) {
            touchCancel(0, 0); // a finger still down would outlive the view
        }
        gale::test::purgeDirector(); // ends the scenes (and the services placed at the director's reset)
        endServices();
        // The bridge is uninstalled before it is destroyed, so no later lookup reaches a freed
        // object.
        gale::bridge::DeviceServices::install(nullptr);
        _bridge.reset();
        // Drops only the harness's reference; the director holds and returns its own.
        _view->release();
        gale::FileUtils::destroyInstance();
    }
    GLTest::TearDown();
}

// Rounds up to whole frames, less a 1e-3 tolerance against float error. 0.4 s gives 24.000001,
// which becomes 23.999 and then 24 frames rather than 25. 0.05 s gives exactly 3 frames.
void DirectorHarness::stepSeconds(float seconds) { step(static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f))); }

// The pointer-to-member picks the touch phase. Each argument's address serves as an array of
// length one for a single finger.
void DirectorHarness::touch(void (gale::GLView::*phase)(int, const std::intptr_t[], const float[], const float[]),
                            float x, float y, std::intptr_t id) {
    (_view->*phase)(1, &id, &x, &y);
}

void DirectorHarness::touchDown(float x, float y, std::intptr_t id) {
    touch(&gale::GLView::handleTouchesBegin, x, y, id);
}

void DirectorHarness::touchMove(float x, float y, std::intptr_t id) {
    touch(&gale::GLView::handleTouchesMove, x, y, id);
}

void DirectorHarness::touchUp(float x, float y, std::intptr_t id) { touch(&gale::GLView::handleTouchesEnd, x, y, id); }

void DirectorHarness::touchCancel(float x, float y, std::intptr_t id) {
    touch(&gale::GLView::handleTouchesCancel, x, y, id);
}

void DirectorHarness::tap(const gale::Node* node) {
    ASSERT_NE(node, nullptr);
    const gale::Vec2 world = node->convertToWorldSpace(gale::Vec2(node->getContentSize().width / 2,
                                                                 node->getContentSize().height / 2));
    // Design units become window pixels through the view's scale. y is flipped because the
    // window's origin is at the top left.
    const float x = world.x * _view->getScaleX();
    const float y = static_cast<float>(height()) - world.y * _view->getScaleY();
    touchDown(x, y);
    touchUp(x, y);
}

// The key-down is dispatched before the key-up, as a real key press would arrive.
void DirectorHarness::backKey() {
    gale::EventDispatcher* dispatcher = gale::Director::getInstance()->getEventDispatcher();
    gale::EventKeyboard down(gale::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&down);
    gale::EventKeyboard up(gale::EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&up);
}

// A missing log yields an empty list. Lines that are not JSON objects are skipped. Each attribute
// is appended as key=value in the order getMemberNames returns.
std::vector<std::string> DirectorHarness::bridgeEvents() const {
    std::vector<std::string> events;
    std::ifstream file(_bridge->analyticsLogPath());
    std::string text;
    while (std::getline(file, text)) {
        Json::Value line;
        std::istringstream in(text);
        Json::CharReaderBuilder reader;
        std::string errors;
        if (!Json::parseFromStream(reader, in, &line, &errors) || !line.isObject()) {
            continue;
        }
        std::string event = line.get("kind", "").asString() + " " + line.get("id", "").asString();
        const Json::Value& attributes = line["attributes"];
        for (const std::string& key : attributes.getMemberNames()) {
            event += " " + key + "=" + attributes[key].asString();
        }
        events.push_back(event);
    }
    return events;
}

bool DirectorHarness::screenshot(const std::string& path) {
    // One frame is drawn first, so the buffer holds the current scene.
    step();
    const std::vector<std::uint8_t> pixels = readPixels();
    auto* image = new gale::Image();
    // `saved` is false when either building or saving the image fails. The image is released in
    // both cases.
    const bool saved = image->initWithRawData(pixels.data(), static_cast<std::int64_t>(pixels.size()), width(),
                                              height(), 8, false) &&
                       image->saveToFile(path, false);
    image->release();
    return saved;
}

} // namespace game::test
