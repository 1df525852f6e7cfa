/*
 * Backs a text-entry widget with a text field fed by the IME dispatcher and a glue object that
 * answers the field and reports to the owning edit box. The field must be in view, that is
 * registered with the dispatcher, before it can become first responder; openKeyboard does both in
 * that order. Text is only appended at the end or trimmed by one character. Each change first asks
 * the glue, which applies the owner's maximum length in UTF-16 units.
 */
#include "ui/wrappers/UIEditBoxImplIOS.h"

#include "scene/GLView.h"
#include "scene/SceneContext.h"

namespace gale::ui {

namespace {
// The game view: the field lies over the window, not in any tree, so it reads the director's
// context; null without a director.
GLView* gameView() {
    const SceneContext* context = SceneContext::ofDirector();
    return context ? context->glView : nullptr;
}
} // namespace

// Reads lead bytes: 0xF0–0xF7 start four bytes worth two units, 0xE0–0xEF three bytes, 0xC0–0xDF
// two, and anything else one; continuation bytes are not checked. Example: "a", "é" and a
// four-byte character give 1 + 1 + 2 = 4.
int utf16Length(const std::string& utf8) {
    int units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t bytes = 1;
        if (lead >= 0xF0 && lead < 0xF8) {
            bytes = 4;
        } else if (lead >= 0xE0) {
            bytes = lead < 0xF0 ? 3 : 1;
        } else if (lead >= 0xC0) {
            bytes = 2;
        }
        if (i + bytes > utf8.size()) {
            bytes = 1;
        }
        units += bytes == 4 ? 2 : 1; // characters beyond the basic plane take a surrogate pair
        i += bytes;
    }
    return units;
}

// ---- UICustomUITextField ----

UICustomUITextField::UICustomUITextField(const Rect& frame) : _frame(frame) {}

UICustomUITextField::~UICustomUITextField() { removeFromView(); }

Rect UICustomUITextField::textRectForBounds(const Rect& bounds) const {
    float inset = 5.0f;
    if (GLView* view = gameView()) {
        // Scale 1.5 with content scale factor 2 gives a 3.75-point inset per side; without a view
        // it stays 5.
        inset = 5.0f * view->getScaleX() / view->getContentScaleFactor();
    }
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2.0f * inset,
                bounds.size.height - 2.0f * inset);
}

void UICustomUITextField::addToView() {
    if (!_inView) {
        IMEDispatcher::sharedDispatcher()->addDelegate(this);
        _inView = true;
    }
}

void UICustomUITextField::removeFromView() {
    if (_inView) {
        IMEDispatcher::sharedDispatcher()->removeDelegate(this);
        _inView = false;
        _firstResponder = false;
    }
}

// An existing first responder answers true without asking the glue again; otherwise the field must
// be in view and the glue must agree.
bool UICustomUITextField::becomeFirstResponder() {
    if (_firstResponder) {
        return true;
    }
    if (!_inView || (_delegate && !_delegate->textFieldShouldBeginEditing())) {
        return false;
    }
    _firstResponder = IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
    if (_firstResponder) {
        if (GLView* view = gameView()) {
            view->setIMEKeyboardState(true);
        }
    }
    return _firstResponder;
}

bool UICustomUITextField::resignFirstResponder() {
    // Without first-responder status nothing is detached or reported, so one successful attach
    // yields at most one end-of-editing report.
    if (!_firstResponder) {
        return true;
    }
    _firstResponder = false; // first, so a hook that closes the keyboard again finds it resigned
    IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
    if (GLView* view = gameView()) {
        view->setIMEKeyboardState(false);
    }
    if (_delegate) {
        _delegate->textFieldShouldEndEditing();
    }
    return true;
}

void UICustomUITextField::replaceEnd(std::size_t utf8Start, int utf16Location, int utf16Count,
                                     const std::string& replacement) {
    if (_delegate && !_delegate->shouldChangeCharactersInRange(utf16Location, utf16Count, replacement)) {
        return;
    }
    _text.replace(utf8Start, std::string::npos, replacement);
    if (_delegate) {
        _delegate->textChanged();
    }
}

void UICustomUITextField::insertText(const char* text, std::size_t length) {
    if (!text || length == 0) {
        return;
    }
    const std::string typed(text, length);
    // Only the text before the first line break is inserted before the return is reported; the
    // rest is dropped, so "ab\ncd" appends "ab" and loses "cd".
    const std::size_t lineBreak = typed.find_first_of("\r\n");
    if (lineBreak != std::string::npos) {
        if (lineBreak > 0) {
            insertText(text, lineBreak);
        }
        if (_delegate) {
            _delegate->textFieldShouldReturn(this);
        }
        return;
    }
    replaceEnd(_text.size(), utf16Length(_text), 0, typed);
}

void UICustomUITextField::deleteBackward() {
    if (_text.empty()) {
        return;
    }
    std::size_t start = _text.size() - 1;
    // Steps back over continuation bytes (10xxxxxx) to the last character's lead byte: for "aé"
    // (61 C3 A9) start goes from 2 to 1, giving location 1 and count 1.
    while (start > 0 && (static_cast<unsigned char>(_text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const std::string last = _text.substr(start);
    replaceEnd(start, utf16Length(_text) - utf16Length(last), utf16Length(last), std::string());
}

// ---- UIEditBoxImplIOS_objc ----

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frame, EditBoxImpl* editBox)
    : _textField(frame), _editBox(editBox) {
    _textField.setTextColor(Color3B(255, 255, 255));
    _textField.setFontSize(frame.size.height * 2.0f / 3.0f);
    _textField.setDelegate(this);
    _textField.setHidden(true);
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
    _textField.setDelegate(nullptr); // tearing down tells the owner nothing
    // Resign comes first because removeFromView clears the first-responder flag, after which
    // resign would return early without detaching from the IME or hiding the keyboard.
    _textField.resignFirstResponder();
    _textField.removeFromView();
}

void UIEditBoxImplIOS_objc::setPosition(const Vec2& position) {
    Rect frame = _textField.getFrame();
    frame.origin = position;
    _textField.setFrame(frame);
}

void UIEditBoxImplIOS_objc::setContentSize(const Size& size) {
    Rect frame = _textField.getFrame();
    frame.size = size;
    _textField.setFrame(frame);
}

void UIEditBoxImplIOS_objc::openKeyboard() {
    // Added first because becomeFirstResponder refuses a field that is not in view.
    _textField.addToView();
    _textField.becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
    _textField.resignFirstResponder();
    _textField.removeFromView();
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing() {
    _editState = true;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidBegin(_editBox);
    }
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing() {
    _editState = false;
    // The owner's first hook, then the delegate's end and return notices, then its last hook;
    // return is reported on every end of editing.
    _editBox->onEndEditingFirst();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEnd(_editBox);
        delegate->editBoxReturn(_editBox);
    }
    _editBox->onEndEditingLast();
    return true;
}

bool UIEditBoxImplIOS_objc::shouldChangeCharactersInRange(int /*rangeLocation*/, int rangeLength,
                                                          const std::string& replacement) {
    const int maxLength = _editBox->getMaxLength();
    if (maxLength < 0) {
        return true;
    }
    // The location is unused; only lengths count. Example: limit 5, text "abcd" (4 units),
    // inserting a four-byte character (2 units) gives 6, which is refused.
    const long long newLength = static_cast<long long>(utf16Length(_textField.getText())) - rangeLength +
                                utf16Length(replacement);
    return newLength <= maxLength;
}

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(UICustomUITextField* sender) {
    if (sender == &_textField) {
        _textField.resignFirstResponder();
    }
    return false;
}

void UIEditBoxImplIOS_objc::textChanged() {
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxTextChanged(_editBox, _editBox->getText());
    }
}

} // namespace gale::ui
