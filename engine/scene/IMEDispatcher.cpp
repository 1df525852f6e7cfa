/*
 * Relays text input from the platform to the receivers registered here, which are kept in order in
 * a list of borrowed pointers. Typed text and backspaces go only to the one attached receiver.
 * Keyboard show and hide notices go to every registered receiver. A receiver has to be added
 * before it can be attached, and removing it also detaches it, so the attached pointer is always
 * null or a member of the list. Each receiver's destructor removes it from the dispatcher.
 */
#include "scene/IMEDispatcher.h"

#include "core/Services.h"

#include <algorithm>
#include <vector>

namespace gale {

// ---- IMEDelegate ----

IMEDelegate::~IMEDelegate() {
    // Never makes the relay: a receiver that outlives it finds none.
    if (IMEDispatcher* dispatcher = Service<IMEDispatcher>::get()) {
        dispatcher->removeDelegate(this);
    }
}

void IMEDelegate::insertText(const char*, std::size_t) {}
void IMEDelegate::deleteBackward() {}
const char* IMEDelegate::getContentText() {
    return "";
}
void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

// ---- IMEDispatcher ----

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    return Service<IMEDispatcher>::made("IMEDispatcher");
}

// Repeated calls keep the first instance, so every caller gets the same dispatcher.
IMEDispatcher* IMEDispatcher::makeInstance() {
    if (!Service<IMEDispatcher>::get()) {
        Service<IMEDispatcher>::install("IMEDispatcher", new IMEDispatcher());
    }
    return Service<IMEDispatcher>::get();
}

IMEDispatcher::IMEDispatcher() = default;

IMEDispatcher::~IMEDispatcher() = default;

// An empty insert (length 0) is dropped before it reaches the receiver, so receivers never see
// zero-length text.
void IMEDispatcher::dispatchInsertText(const char* text, std::size_t length) {
    if (!text || length == 0 || !_attachedDelegate) {
        return;
    }
    _attachedDelegate->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attachedDelegate) {
        _attachedDelegate->deleteBackward();
    }
}

template <class Notice> void IMEDispatcher::notifyAll(Notice notice) {
    // A snapshot: a receiver may leave the list from inside its notice. Only receivers still
    // registered when their turn comes are called.
    const std::vector<IMEDelegate*> delegates(_delegates.begin(), _delegates.end());
    // A receiver that registers during a notice is not in the snapshot, so it first hears the next
    // notice.
    for (IMEDelegate* delegate : delegates) {
        // The membership test is linear, so a notice costs O(n²) in the number of receivers.
        if (delegate && std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end()) {
            notice(delegate);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    // Refusing duplicates means each receiver gets each notice once, and a later removal takes out
    // its only entry.
    if (!delegate || std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end()) {
        return;
    }
    _delegates.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    // Clearing the attached pointer before removal keeps typed text from going to a receiver that
    // is about to be destroyed.
    if (_attachedDelegate == delegate) {
        _attachedDelegate = nullptr;
    }
    _delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    // Only a registered receiver can be attached, which keeps the attached pointer inside the
    // list.
    if (!delegate || std::find(_delegates.begin(), _delegates.end(), delegate) == _delegates.end()) {
        return false;
    }
    _attachedDelegate = delegate;
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    // If another receiver is attached, it is left attached and the call reports false.
    if (!delegate || delegate != _attachedDelegate) {
        return false;
    }
    _attachedDelegate = nullptr;
    return true;
}

} // namespace gale
