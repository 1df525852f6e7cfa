// The platform side of a text-entry widget: UICustomUITextField, the text field laid over the game
// view while the user types (on Linux it takes typed text from the text-input relay while it is the
// first responder), and UIEditBoxImplIOS_objc, which makes and configures the field, answers its
// questions and reports the start and end of editing, text changes and the return key to the edit
// box that owns it. Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/Types.h"
#include "scene/IMEDispatcher.h"

#include <string>

namespace gale::ui {

class EditBoxImpl;
class UIEditBoxImplIOS_objc;

/// Told by the glue about one edit box's editing.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBoxImpl* editBox) = 0;
    virtual void editBoxEditingDidEnd(EditBoxImpl* editBox) = 0;
    virtual void editBoxTextChanged(EditBoxImpl* editBox, const std::string& text) = 0;
    virtual void editBoxReturn(EditBoxImpl* editBox) = 0;
};

/// What the glue's owner, an edit box's implementation, offers.
class EditBoxImpl {
public:
    virtual ~EditBoxImpl() = default;
    /// May be null.
    virtual EditBoxDelegate* getDelegate() const = 0;
    /// Negative: no limit. Counted in UTF-16 units, as the field counts its text.
    virtual int getMaxLength() const = 0;
    /// The current text, UTF-8.
    virtual const char* getText() const = 0;
    /// Run when editing ends: the first before anything else is told, the last after everything else.
    virtual void onEndEditingFirst() = 0;
    virtual void onEndEditingLast() = 0;
};

class UICustomUITextField : public IMETextField {
public:
    explicit UICustomUITextField(const Rect& frame);
    ~UICustomUITextField() override;

    /// The bounds inset on every side by 5 design units in points.
    Rect textRectForBounds(const Rect& bounds) const;
    Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    const std::string& getText() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    float getFontSize() const { return _fontSize; }
    void setFontSize(float size) { _fontSize = size; }
    const Color3B& getTextColor() const { return _textColor; }
    void setTextColor(const Color3B& color) { _textColor = color; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }

    /// The glue that answers this field's questions; borrowed.
    void setDelegate(UIEditBoxImplIOS_objc* delegate) { _delegate = delegate; }
    /// Joins the text-input relay (the field is then "on the game view").
    void addToView();
    void removeFromView();
    bool isInView() const { return _inView; }
    /// Asks the glue, then takes typed text and shows the keyboard. False when refused or not in view.
    bool becomeFirstResponder();
    /// Asks the glue, then gives the keyboard up.
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return _firstResponder; }

    /// Typed text: a line break is the return key; other text replaces nothing at the end of the text
    /// when the glue allows it.
    void insertText(const char* text, std::size_t length) override;
    /// Removes the last character when the glue allows it.
    void deleteBackward() override;
    const char* getContentText() override { return _text.c_str(); }

private:
    void replaceEnd(std::size_t utf8Start, int utf16Location, int utf16Length, const std::string& replacement);

    Rect _frame;
    std::string _text;
    float _fontSize = 0.0f;
    Color3B _textColor = Color3B(255, 255, 255);
    bool _hidden = false;
    bool _inView = false;
    bool _firstResponder = false;
    UIEditBoxImplIOS_objc* _delegate = nullptr;
};

class UIEditBoxImplIOS_objc {
public:
    /// The field gets the frame (points), white text, a system font of two thirds of the frame's
    /// height, and is hidden. The owner is borrowed and must outlive the glue.
    UIEditBoxImplIOS_objc(const Rect& frame, EditBoxImpl* editBox);
    /// The field resigns and leaves the game view.
    ~UIEditBoxImplIOS_objc();
    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    UICustomUITextField* getTextField() { return &_textField; }
    EditBoxImpl* getEditBox() const { return _editBox; }
    bool isEditState() const { return _editState; }

    void setPosition(const Vec2& position);
    void setContentSize(const Size& size);
    void visit() {}
    /// Puts the field on the game view and makes it first responder (the keyboard comes up).
    void openKeyboard();
    void closeKeyboard();

    // What the field asks and tells.
    bool textFieldShouldBeginEditing();
    bool textFieldShouldEndEditing();
    /// Whether replacing `rangeLength` UTF-16 units at `rangeLocation` by `replacement` keeps the text
    /// within the owner's maximum length.
    bool shouldChangeCharactersInRange(int rangeLocation, int rangeLength, const std::string& replacement);
    /// Ends editing when the sender is this glue's field; always false (no line break is inserted).
    bool textFieldShouldReturn(UICustomUITextField* sender);
    void textChanged();

private:
    UICustomUITextField _textField;
    EditBoxImpl* _editBox = nullptr;
    bool _editState = false;
};

/// Length of UTF-8 text in UTF-16 units; invalid bytes count one unit each.
int utf16Length(const std::string& utf8);

} // namespace gale::ui
