// IMEDispatcher - the relay between the platform's text input and the text-input receivers: typed
// text and backspaces go to the one receiver attached to the keyboard, the on-screen keyboard's show
// and hide notices to every registered receiver. Receivers are borrowed; a receiver leaves the
// relay when it is destroyed. Main thread only (only the creation of the instance is guarded).
#pragma once

#include "core/Geometry.h"

#include <cstddef>
#include <list>

namespace gale {

/// What the platform view knows about one keyboard animation (design units, seconds).
struct IMEKeyboardNotificationInfo {
    Rect begin;         // the keyboard's frame when the animation starts
    Rect end;           // the keyboard's frame when it ends
    float duration = 0; // seconds
};

/// A receiver of text input. Every operation does nothing unless overridden.
class IMEDelegate {
public:
    /// Leaves the relay (detaching first when attached).
    virtual ~IMEDelegate();

    /// `text` holds `length` bytes of UTF-8, not terminated.
    virtual void insertText(const char* text, std::size_t length);
    virtual void deleteBackward();
    /// The text the receiver holds; the relay never asks for it.
    virtual const char* getContentText();
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

protected:
    IMEDelegate() = default;
};

/// A text field laid over the game view while the user types. It is on the view while it is registered
/// with the relay; while the keyboard is up, a touch that begins on the game view makes the first
/// registered field that is first responder resign, which ends its editing.
class IMETextField : public IMEDelegate {
public:
    virtual bool isFirstResponder() const = 0;
    virtual bool resignFirstResponder() = 0;

protected:
    IMETextField() = default;
};

class IMEDispatcher {
public:
    /// The one instance, made at start-up by makeInstance and ended with the application.
    static IMEDispatcher* sharedDispatcher();
    /// Makes the dispatcher unless it is made; the live one. Main thread only.
    static IMEDispatcher* makeInstance();

    /// Nothing for null text, a length of 0, or no attached receiver.
    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    /// Each goes to every registered receiver, first registered first.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // Registration. The receiver is borrowed and must be removed (its destructor does it) before it dies.
    /// Appends the receiver; nothing for null or one already registered.
    void addDelegate(IMEDelegate* delegate);
    /// Takes the receiver off the list, detaching it first when attached.
    void removeDelegate(IMEDelegate* delegate);
    /// Makes a registered receiver the one that gets typed text; false for null or an unregistered one.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    /// False unless the receiver is the attached one.
    bool detachDelegateWithIME(IMEDelegate* delegate);
    bool isAnyDelegateAttachedWithIME() const { return _attachedDelegate != nullptr; }
    /// The registered receivers, first registered first.
    const std::list<IMEDelegate*>& getDelegates() const { return _delegates; }

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

private:
    template <class T>
    friend class Service;
    IMEDispatcher();
    ~IMEDispatcher();

    template <class Notice> void notifyAll(Notice notice);

    std::list<IMEDelegate*> _delegates;       // borrowed
    IMEDelegate* _attachedDelegate = nullptr; // borrowed; one of _delegates or null
};

} // namespace gale
