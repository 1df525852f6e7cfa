// The text field glue: the maximum length in UTF-16 units, typed text from the text-input relay, the
// order of what the owner hears when editing ends, and the field's inset and font size.
#include "ui/wrappers/UIEditBoxImplIOS.h"

#include "scene/Director.h"
#include "scene/IMEDispatcher.h"
#include "support/DirectorGLTest.h"
#include "support/FakeGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale::ui {
namespace {

class Owner : public EditBoxImpl, public EditBoxDelegate {
public:
    EditBoxDelegate* getDelegate() const override { return withDelegate ? const_cast<Owner*>(this) : nullptr; }
    int getMaxLength() const override { return maxLength; }
    const char* getText() const override { return glue ? glue->getTextField()->getText().c_str() : ""; }
    void onEndEditingFirst() override { heard.push_back("first hook"); }
    void onEndEditingLast() override { heard.push_back("last hook"); }
    void editBoxEditingDidBegin(EditBoxImpl*) override { heard.push_back("began"); }
    void editBoxEditingDidEnd(EditBoxImpl*) override { heard.push_back("ended"); }
    void editBoxTextChanged(EditBoxImpl*, const std::string& text) override { heard.push_back("changed " + text); }
    void editBoxReturn(EditBoxImpl*) override { heard.push_back("return"); }

    UIEditBoxImplIOS_objc* glue = nullptr;
    int maxLength = -1;
    bool withDelegate = true;
    std::vector<std::string> heard;
};

TEST(EditBoxGlueTest, MaximumLengthCountsUtf16Units) {
    const struct {
        const char* text;
        int maxLength;
        int rangeLength;
        const char* replacement;
        bool allowed;
    } cases[] = {
        {"abc", 5, 1, "xyz", true},            // 3 - 1 + 3 = 5
        {"abc", 5, 1, "wxyz", false},          // 6
        {"abc", -1, 0, "a very long text", true},
        {"abc", 0, 3, "", true},               // deleting everything
        {"ab", 3, 0, "\xF0\x9F\x98\x80", false}, // an emoji is two units
        {"ab", 4, 0, "\xF0\x9F\x98\x80", true},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 3, 0, "x", true}, // two CJK characters, one unit each
    };
    for (const auto& c : cases) {
        Owner owner;
        owner.maxLength = c.maxLength;
        UIEditBoxImplIOS_objc glue(Rect(0, 0, 100, 30), &owner);
        glue.getTextField()->setText(c.text);
        EXPECT_EQ(glue.shouldChangeCharactersInRange(0, c.rangeLength, c.replacement), c.allowed)
            << c.text << " max " << c.maxLength << " + " << c.replacement;
    }
}

// Becoming first responder shows the keyboard through the director's view: run with a director.
class EditBoxGlueViewTest : public test::DirectorGLTest {};

TEST_F(EditBoxGlueViewTest, TypedTextReachesTheFieldAndReturnEndsEditingInOrder) {
    Owner owner;
    owner.maxLength = 3;
    UIEditBoxImplIOS_objc glue(Rect(10, 20, 200, 40), &owner);
    owner.glue = &glue;
    IMEDispatcher* relay = IMEDispatcher::sharedDispatcher();
    relay->dispatchInsertText("ignored", 7); // not editing yet
    EXPECT_EQ(glue.getTextField()->getText(), "");

    glue.openKeyboard();
    EXPECT_TRUE(glue.isEditState());
    relay->dispatchInsertText("ab", 2);
    relay->dispatchInsertText("cd", 2); // would make 4: refused
    relay->dispatchDeleteBackward();
    relay->dispatchInsertText("\xC3\xA9", 2);
    EXPECT_EQ(glue.getTextField()->getText(), "a\xC3\xA9");
    relay->dispatchInsertText("\n", 1);
    EXPECT_FALSE(glue.isEditState());
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"began", "changed ab", "changed a", "changed a\xC3\xA9",
                                                     "first hook", "ended", "return", "last hook"}));
    relay->dispatchInsertText("z", 1); // the field gave the keyboard up
    EXPECT_EQ(glue.getTextField()->getText(), "a\xC3\xA9");

    // Without a delegate the owner's hooks still run, in order.
    owner.withDelegate = false;
    owner.heard.clear();
    glue.openKeyboard();
    glue.closeKeyboard();
    EXPECT_EQ(owner.heard, (std::vector<std::string>{"first hook", "last hook"}));
}

TEST(EditBoxGlueTest, NewGlueMakesAHiddenFieldAndMovesItsFrame) {
    Owner owner;
    UIEditBoxImplIOS_objc glue(Rect(10, 20, 200, 40), &owner);
    UICustomUITextField* field = glue.getTextField();
    EXPECT_TRUE(field->isHidden());
    EXPECT_NEAR(field->getFontSize(), 26.6667f, 1e-3f);
    glue.setPosition(Vec2(1, 2));
    glue.setContentSize(Size(50, 60));
    EXPECT_EQ(field->getFrame(), Rect(1, 2, 50, 60));
}

// A 600-pixel-wide view showing a 400-unit design (scale 1.5) at content scale 2.
class ScaledView : public test::EndingGLView {
public:
    ScaledView() : EndingGLView(600, 400) { setDesignResolutionSize(400, 400, ResolutionPolicy::EXACT_FIT); }
    float getContentScaleFactor() const override { return 2.0f; }
};

TEST_F(EditBoxGlueViewTest, TheTextInsetIsFiveDesignUnitsInPoints) {
    auto* view = new ScaledView();
    Director::getInstance()->setOpenGLView(view);
    view->release();
    Owner owner;
    UIEditBoxImplIOS_objc glue(Rect(0, 0, 100, 40), &owner);
    const Rect inner = glue.getTextField()->textRectForBounds(Rect(0, 0, 100, 40));
    EXPECT_FLOAT_EQ(inner.origin.x, 3.75f);
    EXPECT_FLOAT_EQ(inner.size.width, 100.0f - 7.5f);
    EXPECT_FLOAT_EQ(inner.size.height, 40.0f - 7.5f);
}

} // namespace
} // namespace gale::ui
