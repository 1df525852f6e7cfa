// Text input on the view: SDL's text events pushed through SDL's queue reach the text receiver
// attached to the IMEDispatcher while the view is first responder, with the keyboard's show and hide
// notices; marked text commits once; keyboard frames convert to design units.
#include "platform/linux/GaleEAGLView.h"

#include "core/Ref.h"
#include "scene/IMEDispatcher.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"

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
        _glview = new test::FakeGLView(320, 480);
        _glview->setDesignResolutionSize(160, 240, ResolutionPolicy::EXACT_FIT);
        _view->setGLView(_glview);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        IMEDispatcher::sharedDispatcher()->addDelegate(&_receiver);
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
    test::FakeGLView* _glview = nullptr;
    AutoreleasePool _pool;
};

TEST_F(TextInputTest, TypedBytesReachTheAttachedReceiverOnlyWhileFirstResponder) {
    pushText(SDL_TEXTINPUT, "ignored");
    pump();
    EXPECT_TRUE(_receiver.log.empty());

    ASSERT_TRUE(_view->becomeFirstResponder());
    EXPECT_TRUE(_view->isKeyboardShown());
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
    EXPECT_FALSE(_view->isKeyboardShown());
    EXPECT_EQ(_receiver.notices, (std::vector<std::string>{"will show", "did show", "will hide", "did hide"}));
    pushText(SDL_TEXTINPUT, "late");
    pump();
    EXPECT_EQ(_receiver.log.size(), 3u);
}

TEST_F(TextInputTest, MarkedTextCommitsOnceAndTypedTextDropsIt) {
    _view->becomeFirstResponder();
    pushText(SDL_TEXTEDITING, "ni");
    pump();
    EXPECT_EQ(_view->markedText(), "ni");
    EXPECT_TRUE(_receiver.log.empty());
    _view->unmarkText();
    _view->unmarkText(); // nothing marked: nothing sent
    EXPECT_EQ(_receiver.log, (std::vector<std::string>{"ni"}));

    pushText(SDL_TEXTEDITING, "ha");
    pushText(SDL_TEXTINPUT, "\xE5\x93\x88"); // the input method's choice replaces its composition
    pump();
    EXPECT_TRUE(_view->markedText().empty());
    EXPECT_EQ(_receiver.log, (std::vector<std::string>{"ni", "\xE5\x93\x88"}));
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
