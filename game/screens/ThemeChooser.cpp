/*
 * Shows the playable characters as a horizontal row of pages that the player moves through with
 * arrow buttons or by dragging; the centre page is scaled up and named on a plate. _pages and
 * _pageThemes stay index for index: _currentIndex is the settled page and _hoveredIndex the page
 * nearest the centre during a drag. Select stores the current theme and asks the flow to close the
 * chooser and replay, while back only closes it. The prize machine opens over the chooser with the
 * menu disabled until its callback runs refresh.
 */
#include "screens/ThemeChooser.h"

#include "host/FlowHost.h"
#include "model/CoinWallet.h"
#include "screens/DollLayer.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/SoundManager.h"

#include "core/Log.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/Touch.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <algorithm>
#include <new>

using namespace gale;

namespace {

constexpr int kClickSound = 0;
// Marks the machine button's blink, so updateSelectButton can tell when one is already running.
constexpr int kBlinkTag = 0x7c;
// The old and new centre pages slide and rescale over kSlideTime; the rest of the row shifts over
// the shorter kFollowTime.
constexpr float kSlideTime = 0.3f;
constexpr float kFollowTime = 0.1f;
const Color4B kNameColor(141, 68, 24, 255);
const Color4B kTitleColor(39, 161, 126, 255);
const Color4B kTitleShadow(0, 0, 0, 76);

void playClick() {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kClickSound);
    }
}

// A null child is skipped, so a sprite missing from its sheet leaves a gap instead of failing
// init.
void addAt(Node* parent, Node* child, const Vec2& position, int z) {
    if (child != nullptr) {
        child->setPosition(position);
        parent->addChild(child, z);
    }
}

} // namespace

ThemeChooser* ThemeChooser::create() { return create(FlowHost::get()); }

// The flow is not owned; with a null flow, back and select leave the chooser open, though select
// still stores the theme.
ThemeChooser* ThemeChooser::create(FlowHost* flow) {
    auto* chooser = new (std::nothrow) ThemeChooser();
    if (chooser != nullptr) {
        chooser->_flow = flow;
    }
    if (chooser == nullptr || !chooser->init()) {
        delete chooser;
        return nullptr;
    }
    chooser->autorelease();
    return chooser;
}

Scene* ThemeChooser::createScene() { return createScene(FlowHost::get()); }

Scene* ThemeChooser::createScene(FlowHost* flow) {
    Scene* scene = Scene::create();
    ThemeChooser* chooser = scene != nullptr ? create(flow) : nullptr;
    if (chooser == nullptr) {
        return nullptr;
    }
    scene->addChild(chooser);
    return scene;
}

Scene* ThemeChooser::showWithDollScene() { return showWithDollScene(FlowHost::get()); }

// The menu stays disabled while the prize machine is up; the callback handed to DollLayer
// re-enables it through refresh.
Scene* ThemeChooser::showWithDollScene(FlowHost* flow) {
    Scene* scene = Scene::create();
    ThemeChooser* chooser = scene != nullptr ? create(flow) : nullptr;
    if (chooser == nullptr) {
        return nullptr;
    }
    scene->addChild(chooser);
    if (chooser->_menu != nullptr) {
        chooser->_menu->setEnabled(false);
    }
    chooser->showPrizeMachine();
    return scene;
}

bool ThemeChooser::init() {
    if (!Layer::init()) {
        return false;
    }
    const ThemeManager* themes = ThemeManager::getInstance();
    if (themes == nullptr) {
        log("ThemeChooser: no character catalogue");
        return false;
    }
    // Loads the chooser's sheet before any createWithSpriteFrameName call below.
    ScreenSheets::ensure(ScreenSheets::kChooserSheet);
    const Vec2 centre = LayoutUtil::visibleCenter();
    const bool small = LayoutUtil::isSmallScreen();
    // Z orders: background and light at 0, pages at 1, the shadow at 2, and the decorations, name
    // plate, title and menu at 3.
    addAt(this, Sprite::create("theme_bg.png"), centre, 0);
    addAt(this, Sprite::createWithSpriteFrameName("theme_light.png"), centre + Vec2(0, -120), 0);
    if (Sprite* shadow = Sprite::create("select_shadow.png")) {
        shadow->setScale(2.0f);
        addAt(this, shadow, centre, 2);
    }
    const float top = LayoutUtil::visibleTop();
    for (const auto& [frame, x] :
         {std::pair{"splash_top_left.png", 200.0f}, std::pair{"splash_top_right.png", 600.0f}}) {
        if (Sprite* decoration = Sprite::createWithSpriteFrameName(frame)) {
            // Each decoration hangs from the visible top, with its centre half its height below
            // that edge.
            addAt(this, decoration, Vec2(x, top - LayoutUtil::halfSizeOf(decoration).y), 3);
        }
    }
    if (Sprite* plate = Sprite::createWithSpriteFrameName("theme_name_bg.png")) {
        _namePlate = plate;
        addAt(this, plate, centre + Vec2(0, 308), 3);
        _nameLabel = GameUtil::createLabel("", 56);
        if (_nameLabel != nullptr) {
            _nameLabel->setTextColor(kNameColor);
            const Vec2 half = LayoutUtil::halfSizeOf(plate);
            // Non-Chinese text is lowered 18 units from the plate's centre.
            addAt(plate, _nameLabel, GameUtil::isChinese() ? half : half - Vec2(0, 18), 0);
        }
    }
    if (Label* title = GameUtil::createTTFLabel("CHOOSE YOUR HERO", 48)) {
        _title = title;
        title->setTextColor(kTitleColor);
        title->enableShadow(kTitleShadow, Size(0, -5), 0);
        addAt(this, title, centre - Vec2(0, small ? 286 : 306), 3);
    }
    createMenu();
    for (const Theme* theme : themes->getThemeList()) {
        _pageThemes.push_back(theme->id);
    }
    // The stored theme picks the starting page; if it is not in the list, the row starts at page
    // 0.
    const ThemeType stored = themes->getStoredThemeType();
    const auto found = std::find(_pageThemes.begin(), _pageThemes.end(), stored);
    _currentIndex = found != _pageThemes.end() ? static_cast<int>(found - _pageThemes.begin()) : 0;
    _hoveredIndex = _currentIndex;
    // _currentIndex must be set before createPages, which scales that page up; showPage then sees
    // no change of index, so it only fills the name and select button without sliding.
    createPages();
    showPage(_currentIndex);
    return true;
}

void ThemeChooser::createMenu() {
    _menu = Menu::create();
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu, 3);
    // On a small screen, the bottom row of buttons sits 40 units higher.
    const float lift = LayoutUtil::isSmallScreen() ? 40.0f : 0.0f;
    const geMenuCallback callback = [this](Ref* sender) { onButton(sender); };
    struct Button {
        int tag;
        const char* normal;
        const char* pressed;
        const char* disabled;
        Vec2 position;
    };
    // Positions are relative to the menu: the arrows flank the row, and back, select and machine
    // share the bottom row.
    const Button buttons[] = {
        {kLeftTag, "arrow_l_nor.png", "arrow_l_click.png", nullptr, Vec2(-334, 50)},
        {kRightTag, "arrow_r_nor.png", "arrow_r_click.png", nullptr, Vec2(334, 50)},
        {kBackTag, "theme_back_nor.png", "theme_back_click.png", nullptr, Vec2(-296, -460 + lift)},
        {kSelectTag, "theme_select_nor.png", "theme_select_click.png", "theme_select_dis.png", Vec2(0, -460 + lift)},
        {kMachineTag, "theme_doll_nor.png", "theme_doll_click.png", nullptr, Vec2(296, -460 + lift)},
    };
    for (const Button& b : buttons) {
        MenuItemSprite* item = GameUtil::createFrameButton(b.normal, b.pressed, b.disabled, b.tag, callback);
        if (item == nullptr) {
            log("ThemeChooser: [%s] no button", b.normal);
            continue;
        }
        addAt(_menu, item, b.position, 0);
        // Only the select button has a disabled frame and a caption, which updateSelectButton
        // switches between SELECT and LOCKED.
        if (b.tag == kSelectTag) {
            _selectButton = item;
            _selectCaption = GameUtil::createTTFLabel("SELECT", 56);
            if (_selectCaption != nullptr) {
                addAt(item, _selectCaption, LayoutUtil::halfSizeOf(item) - Vec2(0, 12), 1);
            }
        } else if (b.tag == kMachineTag) {
            _machineButton = item;
        }
    }
}

void ThemeChooser::createPages() {
    const ThemeManager* themes = ThemeManager::getInstance();
    for (std::size_t i = 0; i < _pageThemes.size(); ++i) {
        const Theme& theme = themes->getTheme(_pageThemes[i]);
        const bool locked = themes->isLocked(theme.id);
        // Locked themes show their locked image and are tagged kLockedPageTag.
        Sprite* page = Sprite::createWithSpriteFrameName(locked ? theme.getLockedImagePath() : theme.getImagePath());
        if (page == nullptr) {
            page = Sprite::create(); // an empty page keeps the row's indices
            if (page == nullptr) {
                continue;
            }
        }
        if (locked) {
            page->setTag(kLockedPageTag);
        }
        // Anchored at the bottom centre, so the kCurrentScale enlargement grows upward from a
        // shared baseline.
        page->setAnchorPoint(Vec2(0.5f, 0.0f));
        const int index = static_cast<int>(i);
        page->setPosition(pageX(index, 0), LayoutUtil::visibleCenter().y - 140);
        page->setScale(index == _currentIndex ? kCurrentScale : 1.0f);
        addChild(page, 1);
        _pages.pushBack(page);
    }
    // The pages list and the themes list stay index for index.
    _pageThemes.resize(static_cast<std::size_t>(_pages.size()));
}

Sprite* ThemeChooser::getPage(int index) const {
    return _pages.at(index);
}

ThemeType ThemeChooser::getPageTheme(int index) const {
    // Out-of-range indices give -1, which updateSelectButton treats as no theme.
    return index >= 0 && index < getPageCount() ? _pageThemes[static_cast<std::size_t>(index)] : -1;
}

float ThemeChooser::pageX(int index, float drag) const {
    // Pages sit kPageSpacing apart, counted from the current page: with the current page at 1,
    // page 3 sits two spacings right of the centre, plus any drag.
    return LayoutUtil::visibleCenter().x + static_cast<float>(index - _currentIndex) * kPageSpacing + drag;
}

void ThemeChooser::showName(int index) {
    const ThemeManager* themes = ThemeManager::getInstance();
    if (_nameLabel != nullptr && themes != nullptr && index >= 0 && index < getPageCount()) {
        _nameLabel->setString(themes->getTheme(getPageTheme(index)).getLocalizedName(GameUtil::isChinese()));
    }
}

void ThemeChooser::showPage(int index) {
    if (index < 0 || index >= getPageCount()) {
        return;
    }
    const int old = _currentIndex;
    _currentIndex = index;
    _hoveredIndex = index;
    // Name and select button follow the new index even when no slide is needed.
    showName(index);
    updateSelectButton();
    if (old == index) {
        return;
    }
    // Moving from page 1 to page 2 gives delta = -kPageSpacing, which shifts the whole row one
    // slot left so page 2 lands at the centre.
    const Vec2 delta(static_cast<float>(old - index) * kPageSpacing, 0);
    for (int i = 0; i < getPageCount(); ++i) {
        Sprite* page = _pages.at(i);
        if (i == old || i == index) {
            page->runAction(Spawn::create(MoveBy::create(kSlideTime, delta),
                                          ScaleTo::create(kSlideTime, i == index ? kCurrentScale : 1.0f)));
        } else {
            page->runAction(MoveBy::create(kFollowTime, delta));
        }
    }
}

void ThemeChooser::updateSelectButton() {
    const ThemeManager* themes = ThemeManager::getInstance();
    const ThemeType theme = getPageTheme(_currentIndex);
    if (themes == nullptr || theme < 0) {
        return;
    }
    const bool locked = themes->isLocked(theme);
    if (_selectButton != nullptr) {
        _selectButton->setEnabled(!locked);
    }
    if (_selectCaption != nullptr) {
        _selectCaption->setString(locked ? "LOCKED" : "SELECT");
    }
    const CoinWallet* wallet = CoinWallet::getInstance();
    // The machine button blinks only when the current page is locked and the wallet can afford a
    // prize.
    if (!locked || wallet == nullptr || !wallet->canAffordPrize() || _machineButton == nullptr) {
        return;
    }
    auto* image = dynamic_cast<Sprite*>(_machineButton->getNormalImage());
    Animation* blink = Animation::create();
    if (image == nullptr || blink == nullptr) {
        return;
    }
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (const char* name : {"theme_doll_nor.png", "theme_doll_flicking.png"}) {
        if (SpriteFrame* frame = frames->getSpriteFrameByName(name)) {
            blink->addSpriteFrame(frame);
        }
    }
    // Two frames at 0.2 s, looped 3 times, make the blink last 1.2 s.
    blink->setDelayPerUnit(0.2f);
    blink->setLoops(3);
    blink->setRestoreFrame(true); // ends on the normal frame it started from
    // A blink already running finishes first, so the restored frame is always the normal one.
    if (image->getActionByTag(kBlinkTag) != nullptr) {
        return;
    }
    if (Animate* animate = Animate::create(blink)) {
        animate->setTag(kBlinkTag);
        image->runAction(animate);
    }
}

void ThemeChooser::refresh() {
    if (_menu != nullptr) {
        _menu->setEnabled(true);
    }
}

void ThemeChooser::setControlsShown(bool shown) {
    // Only the menu, title and name plate are toggled; the pages and the background stay visible.
    for (Node* control : {static_cast<Node*>(_menu), static_cast<Node*>(_title), static_cast<Node*>(_namePlate)}) {
        if (control != nullptr) {
            control->setVisible(shown);
        }
    }
}

void ThemeChooser::showPrizeMachine() {
    DollLayer::showOn(this, _flow, [this] { refresh(); });
}

void ThemeChooser::onButton(Ref* sender) {
    // Every button tap clicks, including an arrow at the end of the row that then does nothing.
    playClick();
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    switch (item->getTag()) {
    case kBackTag:
        if (_flow != nullptr) {
            _flow->closeChooser();
        }
        break;
    case kSelectTag:
        if (ThemeManager* themes = ThemeManager::getInstance()) {
            // The theme is stored before the flow is told to close the chooser and replay.
            themes->setCurrentTheme(getPageTheme(_currentIndex));
        }
        if (_flow != nullptr) {
            _flow->closeChooser();
            _flow->replay();
        }
        break;
    case kMachineTag:
        if (_menu != nullptr) {
            _menu->setEnabled(false);
        }
        showPrizeMachine();
        break;
    case kLeftTag:
        // The arrows stop at the ends of the row instead of wrapping.
        if (_currentIndex >= 1) {
            showPage(_currentIndex - 1);
        }
        break;
    case kRightTag:
        if (_currentIndex < getPageCount() - 1) {
            showPage(_currentIndex + 1);
        }
        break;
    default:
        break;
    }
}

void ThemeChooser::onEnter() {
    Layer::onEnter();
    // A listener is added on each enter, and all listeners for this node are removed on exit, so
    // re-entering does not stack them.
    if (auto* touches = EventListenerTouchOneByOne::create()) {
        touches->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        touches->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        touches->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        touches->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playSelectHeroMusic();
    }
}

void ThemeChooser::onExit() {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->restartBackgroundMusic();
    }
    getEventDispatcher()->removeEventListenersForTarget(this);
    Layer::onExit();
}

float ThemeChooser::dragDistance(Touch* touch) const {
    // The drag is measured from the touch start each time, not step by step.
    const float d = touch->getLocation().x - _touchStart.x;
    const float n = static_cast<float>(getPageCount());
    const float current = static_cast<float>(_currentIndex);
    // With 5 pages and the current page at 1, the drag stays within -4 to +1 spacings: page 0 can
    // reach the centre, and the last page can go one spacing past it to the left.
    return std::clamp(d, (current - n) * kPageSpacing, current * kPageSpacing);
}

int ThemeChooser::pageAtDrag(float drag) const {
    const float centre = LayoutUtil::visibleCenter().x;
    const int last = getPageCount() - 1;
    for (int i = 0; i <= last; ++i) {
        const float x = pageX(i, drag);
        // The first page within kHoverDistance of the centre wins. Past the ends, the last page
        // counts once it is left of the centre and the first once it is right of it; otherwise the
        // current page is kept.
        if (std::abs(x - centre) <= kHoverDistance || (i == last && x < centre) || (i == 0 && x > centre)) {
            return i;
        }
    }
    return _currentIndex;
}

bool ThemeChooser::onTouchBegan(Touch* touch, Event*) {
    _touchStart = touch->getLocation();
    _hoveredIndex = _currentIndex;
    // The row follows the finger from here; a slide still running would add to it.
    for (Sprite* page : _pages) {
        page->stopAllActions();
    }
    // Returning true claims every touch that reaches this listener.
    return true;
}

void ThemeChooser::onTouchMoved(Touch* touch, Event*) {
    if (_pages.empty()) {
        return;
    }
    // Each move places every page afresh at its slot plus the drag, so the row tracks the finger
    // without drift.
    const float drag = dragDistance(touch);
    const float y = LayoutUtil::visibleCenter().y - 140;
    for (int i = 0; i < getPageCount(); ++i) {
        _pages.at(i)->setPosition(pageX(i, drag), y);
    }
    const int hovered = pageAtDrag(drag);
    // Crossing to a new page resets the old page's scale, renames the plate and clicks once for
    // each page passed.
    if (hovered != _hoveredIndex) {
        if (Sprite* previous = _pages.at(_hoveredIndex)) {
            previous->setScale(1.0f);
        }
        _hoveredIndex = hovered;
        showName(hovered);
        updateSelectButton();
        playClick();
    }
    _pages.at(_hoveredIndex)->setScale(kCurrentScale);
}

void ThemeChooser::onTouchEnded(Touch* touch, Event*) {
    if (_pages.empty()) {
        return;
    }
    // The page nearest the centre at release becomes current, and the row snaps there without
    // animation.
    _currentIndex = pageAtDrag(dragDistance(touch));
    _hoveredIndex = _currentIndex;
    const float y = LayoutUtil::visibleCenter().y - 140;
    for (int i = 0; i < getPageCount(); ++i) {
        Sprite* page = _pages.at(i);
        page->setScale(i == _currentIndex ? kCurrentScale : 1.0f);
        page->setPosition(pageX(i, 0), y);
    }
    showName(_currentIndex);
    updateSelectButton();
}

void ThemeChooser::onTouchCancelled(Touch* touch, Event* event) {
    // A cancelled touch settles the row the same way as a release.
    onTouchEnded(touch, event);
}
