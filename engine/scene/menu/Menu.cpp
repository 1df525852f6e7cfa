/*
 * Builds menus from items and turns single-finger touches into item presses. createWithArray sets
 * the layer up to cover the window, adds each item as a child in list order and registers a
 * swallowing touch listener whose callbacks forward to the touch methods. Those methods share
 * _state and _selectedItem: a touch starts only in WAITING and switches to TRACKING with the hit
 * item highlighted, moves follow the finger across items, and end or cancel unhighlight the item
 * (end also activates it) and return to WAITING. onExit and the child-removal overrides clear the
 * selection.
 */
#include "scene/menu/Menu.h"

#include "core/RefPtr.h"
#include "scene/SceneContext.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Touch.h"

#include <new>

namespace gale {

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    Vector<MenuItem*> array;
    for (MenuItem* item : items) {
        if (item) {
            array.pushBack(item);
        }
    }
    return createWithArray(array);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    // The nothrow new turns allocation failure into null, and a failed init releases the
    // half-built menu so the caller gets null.
    Menu* menu = new (std::nothrow) Menu();
    if (menu && menu->initWithArray(items)) {
        menu->autorelease();
        return menu;
    }
    if (menu) {
        menu->release();
    }
    return nullptr;
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    const Size win = SceneContext::windowSize(_sceneContext);
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(win);
    setPosition(Vec2(win.width * 0.5f, win.height * 0.5f));
    int z = 0;
    // Z order follows list order: the first item gets 0, the next 1, and so on, which also decides
    // which item wins a hit where items overlap.
    for (MenuItem* item : items) {
        addChild(item, z++);
    }
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener) {
        return false;
    }
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    addEventListenerForNode(listener);
    return true;
}

std::string Menu::getDescription() const { return "<Menu | Tag = " + std::to_string(getTag()) + ">"; }

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    const Vector<Node*>& children = getChildren();
    // Walks the children from last to first so that, where items overlap, the one on top answers;
    // children that are not menu items are skipped.
    for (std::ptrdiff_t i = children.size() - 1; i >= 0; --i) {
        auto* item = dynamic_cast<MenuItem*>(children.at(i));
        if (!item || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        // The test runs in the item's own space against (0, 0)-(width, height), so the conversion
        // already accounts for its anchor, scale and rotation.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (_state != State::WAITING || !isVisible() || !_enabled) {
        return false;
    }
    // The menu's own visibility says nothing about its ancestors, so each one is checked before
    // the touch is claimed.
    for (Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    MenuItem* item = getItemForTouch(touch);
    _selectedItem = item;
    // Returning false on a miss lets other listeners have the touch, and the menu stays WAITING.
    if (!item) {
        return false;
    }
    _state = State::TRACKING;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (_state != State::TRACKING) {
        return;
    }
    MenuItem* current = getItemForTouch(touch);
    MenuItem* previous = _selectedItem.get();
    if (current == previous) {
        return;
    }
    if (previous) {
        previous->unselected();
    }
    // Moving off every item leaves null here, so lifting the finger there fires nothing.
    _selectedItem = current;
    if (current) {
        current->selected();
    }
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The callback may remove the item, the menu or the whole scene: hold both until done.
    RefPtr<Menu> self(this);
    if (MenuItem* selected = _selectedItem.get()) {
        RefPtr<MenuItem> item(selected);
        // The highlight is removed before the callback runs, so the callback sees the item in its
        // normal state.
        item->unselected();
        item->activate();
    }
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch*, Event*) {
    RefPtr<Menu> self(this);
    if (MenuItem* selected = _selectedItem.get()) {
        RefPtr<MenuItem> item(selected);
        item->unselected();
    }
    _state = State::WAITING;
}

void Menu::onExit() {
    // Leaving the scene mid-touch would otherwise leave the item highlighted and the menu stuck in
    // TRACKING, refusing every later touch.
    if (_state == State::TRACKING) {
        if (MenuItem* selected = _selectedItem.get()) {
            selected->unselected();
        }
        _selectedItem = nullptr;
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Forgetting the child before it goes keeps a later move or release from reaching an item no
    // longer in the menu.
    if (child && child == _selectedItem.get()) {
        _selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

} // namespace gale
