/*
 * Maps frames and points between the GL view's frame-buffer pixels and the scene's coordinates
 * through the director and its GL view, draws a sprite straight through the renderer after the
 * frame's other drawing, and loads the views' shared-library modules. The coordinate helpers
 * answer an empty rectangle, the point unchanged or a scale of 1 while the director has no GL
 * view. openModule tries the library folder beside the running program before the build path and
 * keeps the first library whose entry answer the caller accepts.
 */
#include "platform/views/ViewOverlay.h"

#include "renderer/Renderer.h"
#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/sprites/Sprite.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace gale::views {

// Converts the top-left and bottom-right corners separately; convertToGL flips y, so the top-left
// corner ends with the larger y and the origin comes from bottomRight.y. Example: scale 2 turns
// frame (10, 20, 100, 50) into pixels (20, 40, 200, 100) before conversion.
Rect sceneRectForViewFrame(const Rect& frame, bool fullscreen) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        return Rect();
    }
    const float scale = view->getContentScaleFactor();
    Rect pixels(frame.origin.x * scale, frame.origin.y * scale, frame.size.width * scale, frame.size.height * scale);
    if (fullscreen) {
        // The frame size is already in pixels, so no scale applies here.
        pixels = Rect(0.0f, 0.0f, view->getFrameSize().width, view->getFrameSize().height);
    }
    const Vec2 topLeft = director->convertToGL(view->convertToDesign(pixels.getMinX(), pixels.getMinY()));
    const Vec2 bottomRight = director->convertToGL(view->convertToDesign(pixels.getMaxX(), pixels.getMaxY()));
    return Rect(topLeft.x, bottomRight.y, bottomRight.x - topLeft.x, topLeft.y - bottomRight.y);
}

Vec2 scenePointToViewPixels(const Vec2& point) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) {
        return point;
    }
    const Rect& port = view->getViewPortRect();
    // Makes y grow downward from the top before scaling by the view's design-to-pixel factors;
    // e.g. a window 640 high turns y 600 into 40.
    const float designY = director->getWinSize().height - point.y;
    return Vec2(point.x * view->getScaleX() + port.origin.x, designY * view->getScaleY() + port.origin.y);
}

float viewPixelsPerPoint() {
    GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? view->getContentScaleFactor() : 1.0f;
}

void drawOverlay(Sprite* sprite) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    sprite->visit(renderer, Mat4::IDENTITY, 0); // the sprite marks its own moves dirty
    // Rendering at once sends the sprite's commands after everything already queued this frame.
    renderer->render();
}

namespace {

std::string programFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the answer is built from `length`; one byte of the
    // buffer is kept spare.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string result(path, static_cast<std::size_t>(length));
    const std::size_t slash = result.rfind('/');
    // An empty answer turns the first candidate into "/../lib/gale/<fileName>".
    return slash == std::string::npos ? std::string() : result.substr(0, slash);
}

} // namespace

const void* openModule(const std::string& fileName, const std::string& buildPath, const char* entrySymbol,
                       bool (*accepts)(const void* entry), std::string* errors) {
    const std::string candidates[] = {programFolder() + "/../lib/gale/" + fileName, buildPath};
    for (const std::string& path : candidates) {
        // RTLD_NOW resolves every symbol here, so a module lacking one fails to open rather than
        // later; RTLD_LOCAL keeps its symbols out of the global namespace.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            *errors += "\n" + path + ": " + (why != nullptr ? why : "cannot be opened");
            continue;
        }
        using Entry = const void* (*)();
        // The entry is called as a function taking nothing and answering a pointer.
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, entrySymbol));
        const void* answer = entry != nullptr ? entry() : nullptr;
        if (answer != nullptr && accepts(answer)) {
            // The accepted handle is never closed, so the answer stays valid for the process.
            return answer;
        }
        *errors += "\n" + path + ": not a module of this version";
        ::dlclose(handle);
    }
    return nullptr;
}

} // namespace gale::views
