/*
 * Checks the IME dispatcher singleton with delegates that log each call as "name:event" into one
 * shared vector, so the order across delegates is checked too. Inserted text and deletes go only
 * to the delegate attached with the IME, while keyboard notices go to every added delegate in the
 * order they were added. The dispatcher is reached through sharedDispatcher() and so outlives each
 * test, which is why every test removes the delegates it added.
 */
#include "scene/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gale {
namespace {

// Logs every IME callback as its name, a colon and the event into a vector it does not own, which
// must outlive the delegate.
class RecordingDelegate : public IMEDelegate {
public:
    RecordingDelegate(std::string name, std::vector<std::string>* calls) : _name(std::move(name)), _calls(calls) {}

    void insertText(const char* text, std::size_t length) override { record("insert:" + std::string(text, length)); }
    void deleteBackward() override { record("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override {
        // The duration is scaled by ten and truncated, so a 0.3 s duration logs as "willShow3".
        record("willShow" + std::to_string(int(info.duration * 10)));
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { record("didShow"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { record("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { record("didHide"); }

private:
    void record(const std::string& what) { _calls->push_back(_name + ":" + what); }
    std::string _name;
    std::vector<std::string>* _calls;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    IMEDispatcher* ime() { return IMEDispatcher::sharedDispatcher(); }
    // Returns the log so far and leaves it empty for the next group of checks.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

// With nothing added or attached, each dispatch returns without effect.
TEST_F(IMEDispatcherTest, WithNoReceiverEveryDispatchIsANoOp) {
    IMEKeyboardNotificationInfo info;
    ime()->dispatchInsertText("a", 1);
    ime()->dispatchDeleteBackward();
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
}

TEST_F(IMEDispatcherTest, TextGoesToTheAttachedReceiverAndNoticesToAll) {
    RecordingDelegate a("a", &calls);
    RecordingDelegate b("b", &calls);
    ime()->addDelegate(&a);
    ime()->addDelegate(&b);
    // Adding a delegate a second time does not make it receive notices twice; the expected log
    // below has one "a" entry per notice.
    ime()->addDelegate(&a); // already there
    EXPECT_TRUE(ime()->attachDelegateWithIME(&b));

    // Three bytes with length 3 are passed through unchanged.
    ime()->dispatchInsertText("h\xC3\xA9", 3);
    // Text with a zero length and null text are both dropped, so only the first insert is logged.
    ime()->dispatchInsertText("ignored", 0);
    ime()->dispatchInsertText(nullptr, 4);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(take(), (std::vector<std::string>{"b:insert:h\xC3\xA9", "b:delete"}));

    IMEKeyboardNotificationInfo info;
    info.duration = 0.3f;
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidShow(info);
    ime()->dispatchKeyboardWillHide(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(take(), (std::vector<std::string>{"a:willShow3", "b:willShow3", "a:didShow", "b:didShow", "a:willHide",
                                                "b:willHide", "a:didHide", "b:didHide"}));

    // Detaching: only the attached receiver can be detached; text then reaches nobody.
    EXPECT_FALSE(ime()->detachDelegateWithIME(&a));
    // Detaching the attached delegate succeeds; detaching a delegate that is not attached fails.
    EXPECT_TRUE(ime()->detachDelegateWithIME(&b));
    ime()->dispatchInsertText("x", 1);
    EXPECT_TRUE(take().empty());
    ime()->removeDelegate(&a);
    ime()->removeDelegate(&b);
}

// Destroying a delegate takes it out of the dispatcher, both as the attached receiver and from the
// notice list.
TEST_F(IMEDispatcherTest, AReceiverLeavesTheRelayWhenItDies) {
    RecordingDelegate keeper("keeper", &calls);
    ime()->addDelegate(&keeper);
    {
        auto gone = std::make_unique<RecordingDelegate>("gone", &calls);
        ime()->addDelegate(gone.get());
        EXPECT_TRUE(ime()->attachDelegateWithIME(gone.get()));
    }
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    // A null delegate cannot be attached.
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
    IMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardDidShow(info);
    ime()->dispatchDeleteBackward();
    // Only the surviving delegate gets the notice, and the delete reaches nobody because no
    // delegate is attached.
    EXPECT_EQ(take(), (std::vector<std::string>{"keeper:didShow"}));
    ime()->removeDelegate(&keeper);
}

} // namespace
} // namespace gale
