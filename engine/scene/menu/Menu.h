// Menu - a layer that turns its menu items into buttons: one swallowing single-touch listener finds
// the topmost visible, enabled item under the finger, highlights it while the finger stays on it,
// follows the finger from item to item and fires the item under the finger on release. One finger is
// tracked at a time. The selected item is a child, borrowed; every way a child leaves forgets it, and
// an item that dies reads as none.
#pragma once

#include "core/Vector.h"
#include "core/WeakRef.h"
#include "scene/layers/Layer.h"
#include "scene/menu/MenuItem.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace gale {

class Menu : public Layer {
public:
    enum class State : std::int32_t { WAITING = 0, TRACKING = 1 };

    /// An empty menu; null on failure.
    static Menu* create();
    /// A menu of the items, in order (null entries are skipped); null on failure.
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    /// Fills the window with its origin at the centre; item i gets local Z i. Returns true.
    bool initWithArray(const Vector<MenuItem*>& items);
    /// "<Menu | Tag = %d>".
    std::string getDescription() const override;

    /// A disabled menu refuses new touches; a touch already tracked goes on.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    State getState() const { return _state; }
    /// The item the tracked finger is on, or null. Borrowed.
    MenuItem* getSelectedItem() const { return _selectedItem.get(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

protected:
    Menu() = default;
    ~Menu() override = default;

    /// The last-drawn visible, enabled item whose box (edges included) holds the touch, or null.
    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    State _state = State::WAITING;
    WeakRef<MenuItem> _selectedItem; // a child: held by the child list
};

} // namespace gale
