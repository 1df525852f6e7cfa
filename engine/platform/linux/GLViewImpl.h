// GLViewImpl - the platform's GL view: ties the engine's GLView to one GaleEAGLView. It chooses the
// surface formats from the GL context attributes, takes the view's pixel size as frame and design
// size, and forwards the swap, the keyboard request and the content scale to the view.
#pragma once

#include "scene/GLView.h"

#include <string>

namespace gale {

class GaleEAGLView;

class GLViewImpl : public GLView {
public:
    /// The drawable colour format new views get; kEAGLColorFormatRGB565 until `convertAttrs`.
    static const char* _pixelFormat;
    /// The depth format new views get; GL_DEPTH_COMPONENT16 (0x81A5) until `convertAttrs`.
    static unsigned _depthFormat;

    /// RGBA8 when red, green, blue and alpha are all 8 bits; GL_DEPTH24_STENCIL8_OES when depth is 24
    /// and stencil 8. Otherwise the formats stay as they were.
    static void convertAttrs();

    /// A GL view over an existing view (borrowed), owned by the current autorelease pool; frame and
    /// design size = the view's pixel size. Null when the view is null.
    static GLViewImpl* createWithEAGLView(void* eaglview);
    /// A GL view with a new view covering the main screen, owned by the current autorelease pool. The
    /// caller places the view on screen. Null when the view's surface cannot be made.
    static GLViewImpl* create(const std::string& viewName);

    bool initWithFullScreen(const std::string& viewName);
    /// Makes the view for `rect` (points). False when it cannot be made (nothing is stored then).
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);

    /// Stops the frame callbacks, takes the view off screen, then drops this GL view's own reference.
    void end() override;
    bool isOpenGLReady() override { return _eaglview != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    /// Both scales = factor; the view lays itself out again on the next loop turn. True.
    bool setContentScaleFactor(float factor) override;
    float getContentScaleFactor() const override;
    /// True exactly at a content scale of 2.0.
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    void* getEAGLView() const override { return _eaglview; }

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;

private:
    void adoptView(GaleEAGLView* view);

    GaleEAGLView* _eaglview = nullptr; // borrowed: the screen holds the view
};

} // namespace gale
