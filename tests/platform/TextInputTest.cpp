// Text input on the view: SDL's text events pushed through SDL's queue reach the text receiver
// attached to the IMEDispatcher while the view is first responder, with the keyboard's show and hide
// notices; marked text commits once; a touch that begins while the keyboard is up ends the text
// field's edit before it is delivered; keyboard frames convert to design units, view points to surface
// pixels.
#include "platform/linux/GaleEAGLView.h"

#include "core/Ref.h"
#include "scene/IMEDispatcher.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/GaleEAGLViewTestHook.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

class Receiver : public IMEDelegate {
public:
    void insertText(const char* text, std::size_t length) override { log.emplace_back(text, length); }
    void deleteBackward() override { log.emplace_back("<backspace>"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notice("will show", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notice("did show", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notice("will hide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notice("did hide", info); }
    void notice(const char* name, const IMEKeyboardNotificationInfo& info) {
        notices.emplace_back(name);
        last = info;
    }
    std::vector<std::string> log;
    std::vector<std::string> notices;
    IMEKeyboardNotificationInfo last;
};

// A GL view as the platform's: the keyboard request goes to the view; touches are written to a log.
class KeyboardGLView : public test::FakeGLView {
public:
    using FakeGLView::FakeGLView;
    void setIMEKeyboardState(bool open) override {
        if (view) {
            open ? view->becomeFirstResponder() : view->resignFirstResponder();
        }
    }
    void handleTouchesBegin(int num, const intptr_t ids[], const float[], const float[]) override {
        record("began", num, ids);
    }
    void handleTouchesMove(int num, const intptr_t ids[], const float[], const float[]) override {
        record("moved", num, ids);
    }
    void record(const char* phase, int num, const intptr_t ids[]) {
        for (int i = 0; i < num; ++i) {
            log.push_back(std::string(phase) + " " + std::to_string(ids[i]));
        }
    }
    GaleEAGLView* view = nullptr;
    std::vector<std::string> log;
};

// A text field on the view: resigning ends its edit and gives the keyboard up, as the edit box's does.
class Field : public IMETextField {
public:
    Field(const char* name, KeyboardGLView* glview) : _name(name), _glview(glview) {
        IMEDispatcher::sharedDispatcher()->addDelegate(this);
    }
    bool isFirstResponder() const override { return editing; }
    bool resignFirstResponder() override {
        _glview->log.push_back("resign " + _name);
        editing = false;
        _glview->setIMEKeyboardState(false);
        return true;
    }
    bool editing = false;

private:
    std::string _name;
    KeyboardGLView* _glview;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
        _view = GaleEAGLView::viewWithFrame(Rect(0, 0, 320, 480), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                            false, false, 0);
        if (!_view) {
            if (test::requireGL()) {
                FAIL() << "no headless GL";
            }
            GTEST_SKIP() << "no headless GL";
        }
        _view->retain();
        _glview = new KeyboardGLView(320, 480);
        _glview->setDesignResolutionSize(160, 240, ResolutionPolicy::EXACT_FIT);
        _glview->view = _view;
        _view->setGLView(_glview);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        IMEDispatcher::makeInstance()->addDelegate(&_receiver);
        IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(&_receiver);
    }
    void TearDown() override {
        IMEDispatcher::sharedDispatcher()->removeDelegate(&_receiver);
        if (_view) {
            _view->setGLView(nullptr);
            _view->release();
            _glview->release();
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
    }

    static void pushText(Uint32 type, const char* text) {
        SDL_Event event{};
        event.type = type;
        char* target = type == SDL_TEXTINPUT ? event.text.text : event.edit.text;
        SDL_strlcpy(target, text, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    static void pushKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Everything SDL's queue holds goes to the view, as the frame loop hands it on.
    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            _view->handleEvent(event);
        }
    }

    Receiver _receiver;
    GaleEAGLView* _view = nullptr;
    KeyboardGLView* _glview = nullptr;
    AutoreleasePool _pool;
};

TEST_F(TextInputTest, TypedBytesReachTheAttachedReceiverOnlyWhileFirstResponder) {
    pushText(SDL_TEXTINPUT, "ignored");
    pump();
    EXPECT_TRUE(_receiver.log.empty());

    ASSERT_TRUE(_view->becomeFirstResponder());
    EXPECT_EQ(_receiver.notices, (std::vector<std::string>{"will show", "did show"}));
    // No on-screen keyboard: a keyboard of no height at the bottom, no animation.
    EXPECT_EQ(_receiver.last.end, Rect(0, 0, 160, 0));
    EXPECT_EQ(_receiver.last.duration, 0.0f);

    pushText(SDL_TEXTINPUT, "h\xC3\xA9");
    pushText(SDL_TEXTINPUT, "\xE4\xBD\xA0");
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_a); // a key, not text: SDL sends the letter as a text event
    pump();
    EXPECT_EQ(_receiver.log, (std::vector<std::string>{"h\xC3\xA9", "\xE4\xBD\xA0", "<backspace>"}));

    ASSERT_TRUE(_view->resignFirstResponder());
    EXPECT_EQ(_receiver.notices, (std::vector<std::string>{"will show", "did show", "will hide", "did hide"}));
    pushText(SDL_TEXTINPUT, "late");
    pump();
    EXPECT_EQ(_receiver.log.size(), 3u);
}

TEST_F(TextInputTest, MarkedTextCommitsOnceAndTypedTextDropsIt) {
    _view->becomeFirstResponder();
    pushText(SDL_TEXTEDITING, "ni");
    pump();
    EXPECT_TRUE(_receiver.log.empty()); // composing types nothing
    test::GaleEAGLViewTestHook::unmarkText(*_view);
    test::GaleEAGLViewTestHook::unmarkText(*_view); // nothing marked: nothing sent
    EXPECT_EQ(_receiver.log, (std::vector<std::string>{"ni"}));

    pushText(SDL_TEXTEDITING, "ha");
    pushText(SDL_TEXTINPUT, "\xE5\x93\x88"); // the input method's choice replaces its composition
    pump();
    test::GaleEAGLViewTestHook::unmarkText(*_view); // the composition went: nothing to commit
    EXPECT_EQ(_receiver.log, (std::vector<std::string>{"ni", "\xE5\x93\x88"}));
}

TEST_F(TextInputTest, ATouchBeganWhileTheKeyboardIsUpEndsTheEditFirstAndIsStillDelivered) {
    // The walk passes a receiver that is no text field and a field not editing, and stops at the
    // first field that is first responder.
    Field idle("idle", _glview);
    Field editing("editing", _glview);
    Field later("later", _glview);
    editing.editing = later.editing = true;
    _glview->setIMEKeyboardState(true);
    ASSERT_EQ(_receiver.notices.back(), "did show");

    const intptr_t one[] = {1};
    const intptr_t two[] = {2};
    const float xs[] = {10};
    const float ys[] = {20};
    _view->touchesMoved(1, one, xs, ys); // only a began touch ends the edit
    EXPECT_TRUE(editing.editing);
    _view->touchesBegan(1, one, xs, ys);
    EXPECT_EQ(_glview->log, (std::vector<std::string>{"moved 1", "resign editing", "began 1"}));
    EXPECT_EQ(_receiver.notices.back(), "did hide"); // the field gave the keyboard up
    EXPECT_TRUE(later.editing);

    _view->touchesBegan(1, two, xs, ys); // the keyboard is down: nothing to end
    EXPECT_EQ(_glview->log.back(), "began 2");
    EXPECT_EQ(_glview->log.size(), 4u);
    EXPECT_TRUE(later.editing);
}

TEST_F(TextInputTest, ViewPointsAndRectsBecomeSurfacePixels) {
    struct Case {
        const char* name;
        Rect bounds;
        Size surface;
        Vec2 point;
        Vec2 expectedPoint;
        Rect rect;
        Rect expectedRect;
    };
    const Case cases[] = {
        {"one to one", Rect(0, 0, 320, 480), Size(320, 480), Vec2(10, 20), Vec2(10, 20), Rect(10, 20, 30, 40),
         Rect(10, 20, 30, 40)},
        {"twice as many pixels", Rect(0, 0, 320, 480), Size(640, 960), Vec2(10, 20), Vec2(20, 40), Rect(10, 20, 30, 40),
         Rect(20, 40, 60, 80)},
        {"offset bounds, other scale per axis", Rect(40, -60, 320, 480), Size(640, 240), Vec2(50, 60), Vec2(20, 60),
         Rect(40, -60, 160, 240), Rect(0, 0, 320, 120)},
        {"empty bounds", Rect(5, 5, 0, 0), Size(640, 960), Vec2(10, 20), Vec2(0, 0), Rect(10, 20, 30, 40),
         Rect(0, 0, 0, 0)},
    };
    using Hook = test::GaleEAGLViewTestHook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hook::convertPointFromViewToSurface(c.point, c.bounds, c.surface), c.expectedPoint);
        EXPECT_EQ(Hook::convertRectFromViewToSurface(c.rect, c.bounds, c.surface), c.expectedRect);
    }

    // The view's own: its bounds and its surface as last laid out (none before the first layout).
    EXPECT_EQ(Hook::convertPointFromViewToSurface(*_view, Vec2(50, 60)), Vec2(0, 0));
    _view->layoutSubviews();
    EXPECT_EQ(Hook::convertPointFromViewToSurface(*_view, Vec2(50, 60)), Vec2(50, 60));
    EXPECT_EQ(Hook::convertRectFromViewToSurface(*_view, Rect(50, 60, 30, 40)), Rect(50, 60, 30, 40));
}

TEST(KeyboardRect, PortraitFramesBecomeDesignUnits) {
    test::FakeGLView glview(640, 1136);
    glview.setDesignResolutionSize(640, 1136, ResolutionPolicy::EXACT_FIT);
    // A 216-point keyboard at the bottom of a 320 x 568 view on a screen of scale 2.
    EXPECT_EQ(GaleEAGLView::convertKeyboardRect(Rect(0, 352, 320, 216), Size(320, 568), 2.0f, glview, false),
              Rect(0, 0, 640, 432));
    glview.setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT); // GL scale 2
    EXPECT_EQ(GaleEAGLView::convertKeyboardRect(Rect(0, 352, 320, 216), Size(320, 568), 2.0f, glview, false),
              Rect(0, 0, 320, 216));
}

} // namespace
} // namespace gale
