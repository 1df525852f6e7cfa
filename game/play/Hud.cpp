/*
 * The in-run heads-up layer: a score board holding the metres and coin labels, a menu with the
 * pause and mode buttons and, outside the tutorial when the wallet can afford it, a timed rush
 * offer. update() redraws the metres only when the whole-metre value changes; coin changes go
 * through addCoins and refreshCoins. Every button goes through onButton, which ignores a press
 * unless the game is playing and not paused and the figure's state is JUMPING or earlier. show()
 * reveals the layer and briefly slides in the mode tip, the mode button and the board.
 */
#include "play/Hud.h"

#include "host/FlowHost.h"
#include "model/CoinWallet.h"
#include "play/RunScript.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/SoundManager.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {
// Left edges of the two labels inside the score board, applied through placeLeft.
constexpr float kMetresLeft = 72.0f;
constexpr float kCoinsLeft = 104.0f;
constexpr float kModeTipBesideRope = 60.0f; // the mode tip's right edge, left of the rope (and the balls on it)
constexpr unsigned int kMetresColor = 0xFF6A2609;
constexpr unsigned int kCoinShadow = 0xFFB43149;
constexpr int kButtonSound = 0;

Size visibleSize() {
    return Size(LayoutUtil::visibleRight(), LayoutUtil::visibleHeight());
}

// Sets x so the label's left edge sits at `left`, given that the label is centred on its position.
// It must run again after each setString because the width follows the text. Example: a label 80
// wide with left 72 gets x = 112.
void placeLeft(Label* label, float left) {
    label->setPositionX(label->getContentSize().width / 2 + left);
}
} // namespace

Hud* Hud::create(HudHost& game, CoinWallet* wallet) {
    auto* hud = new (std::nothrow) Hud(game, wallet);
    if (hud == nullptr || !hud->init()) {
        delete hud;
        return nullptr;
    }
    hud->autorelease();
    return hud;
}

// Step 0 of a run script counts as a normal run; only a nonzero step is the tutorial.
bool Hud::isTutorial() const {
    const RunScript* help = _game.getRunScript();
    return help != nullptr && help->getStep() != 0;
}

bool Hud::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size v = visibleSize();
    _scoreBoard = Sprite::createWithSpriteFrameName("score_bg.png");
    if (_scoreBoard != nullptr) {
        const Vec2 half = LayoutUtil::halfSizeOf(_scoreBoard);
        // Puts the board's top edge flush with the visible top and its left edge at x = 160.
        _scoreBoard->setPosition(half.x + 160, v.height - half.y);
        addChild(_scoreBoard);
        _metresLabel = GameUtil::createTTFLabel("0 M", 72);
        if (_metresLabel != nullptr) {
            _metresLabel->setTextColor(GameUtil::colorFromARGB(kMetresColor));
            _metresLabel->setPosition(0, half.y + 10);
            placeLeft(_metresLabel, kMetresLeft);
            _scoreBoard->addChild(_metresLabel);
        }
        _coinLabel = GameUtil::createTTFLabel(GameUtil::intToString(_wallet != nullptr ? _wallet->getCoins() : 0), 32);
        if (_coinLabel != nullptr) {
            _coinLabel->enableShadow(GameUtil::colorFromARGB(kCoinShadow), Size(0, -3), 0);
            _coinLabel->setPosition(0, half.y - 52);
            placeLeft(_coinLabel, kCoinsLeft);
            _scoreBoard->addChild(_coinLabel);
        }
    }
    createPauseButton();
    if (isRushAvailable()) {
        showRushButton();
    }
    // In the tutorial the whole menu is hidden, pause and mode buttons included. The rush offer is
    // never made there, because isRushAvailable excludes it.
    if (_menu != nullptr && isTutorial()) {
        _menu->setVisible(false);
    }
    return true;
}

void Hud::createPauseButton() {
    _menu = Menu::create();
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu);
    const Size v = visibleSize();
    if (MenuItemSprite* pause = GameUtil::createFrameButton("btn_pause_nor.png", "btn_pause_click.png", nullptr,
                                                            kPauseTag, [this](Ref* sender) { onButton(sender); })) {
        // Positions in the menu are relative to the menu's own origin, which is why showRushButton
        // subtracts the menu's position.
        pause->setPosition(v.width / 2 - 60, v.height / 2 - 100);
        _menu->addChild(pause);
    }
    createModeButton();
}

void Hud::createModeButton() {
    const bool daily = _game.isDailyMode();
    _modeItem = daily ? GameUtil::createFrameButton("btn_daily_nor.png", "btn_daily_click.png", nullptr, kDailyTag,
                                                    [this](Ref* sender) { onButton(sender); })
                      : GameUtil::createFrameButton("btn_random_nor.png", "btn_random_click.png", nullptr, kRandomTag,
                                                    [this](Ref* sender) { onButton(sender); });
    if (_modeItem == nullptr) {
        return;
    }
    const Size v = visibleSize();
    const Size& size = _modeItem->getContentSize();
    // In the top-left corner, then out of sight to its left until the run starts.
    _modeItem->setPosition(-v.width / 2 + size.width / 2 - size.width, v.height / 2 - size.height / 2);
    _menu->addChild(_modeItem);
}

bool Hud::isRushAvailable() const {
    return !isTutorial() && _wallet != nullptr && _wallet->canAffordRush();
}

void Hud::showRushButton() {
    if (_menu == nullptr) {
        return;
    }
    const Vec2 p = LayoutUtil::visibleCenter() - Vec2(0, 100);
    if (Sprite* glow = Sprite::createWithSpriteFrameName("btn_rush_bg.png")) {
        glow->setPosition(p);
        addChild(glow, -1, kRushGlowTag);
        // The glow pulses from full size down to 0.2 and back every 0.4 s, behind the button at z
        // = -1.
        if (Sequence* pulse = Sequence::create(ScaleTo::create(0.2f, 0.2f), ScaleTo::create(0.2f, 1.0f))) {
            glow->runAction(RepeatForever::create(pulse));
        }
    }
    MenuItemSprite* rush = GameUtil::createFrameButton("btn_rush_nor.png", "btn_rush_click.png", nullptr, kRushTag,
                                                       [this](Ref* sender) { onButton(sender); });
    if (rush != nullptr) {
        // Subtracting the menu's position puts the button, which lives in the menu's space, on top
        // of the glow at p.
        rush->setPosition(p - _menu->getPosition());
        _menu->addChild(rush);
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        Animation* flash = Animation::create();
        if (flash != nullptr) {
            // The normal image flashes by alternating the two button frames, 0.1 s each; a frame
            // missing from the cache is simply left out.
            for (const char* name : {"btn_rush_nor.png", "btn_rush_click.png"}) {
                if (SpriteFrame* frame = frames->getSpriteFrameByName(name)) {
                    flash->addSpriteFrame(frame);
                }
            }
            flash->setDelayPerUnit(0.1f);
            if (Animate* animate = Animate::create(flash); animate != nullptr && rush->getNormalImage() != nullptr) {
                rush->getNormalImage()->runAction(RepeatForever::create(animate));
            }
        }
        if (Sprite* tip =
                Sprite::createWithSpriteFrameName(GameUtil::isChinese() ? "rush_tip_cn.png" : "rush_tip_en.png")) {
            const Vec2 half = LayoutUtil::halfSizeOf(rush);
            tip->setPosition(half.x, half.y + 140);
            rush->addChild(tip);
        }
    }
    // The offer withdraws itself after kRushOfferTime unless it is pressed first; hideRushButton
    // copes with the button already being gone.
    scheduleOnce(static_cast<SEL_SCHEDULE>(&Hud::onRushOfferOver), kRushOfferTime);
}

void Hud::onRushOfferOver(float) {
    hideRushButton();
}

void Hud::hideRushButton() {
    // Checking before each removal makes a second call, such as the timer firing after a press, do
    // nothing.
    if (getChildByTag(kRushGlowTag) != nullptr) {
        removeChildByTag(kRushGlowTag, true);
    }
    if (_menu != nullptr && _menu->getChildByTag(kRushTag) != nullptr) {
        _menu->removeChildByTag(kRushTag, true);
    }
}

Node* Hud::getRushButton() const {
    return _menu != nullptr ? _menu->getChildByTag(kRushTag) : nullptr;
}

void Hud::update(float) {
    const Strell* strell = _game.getStrell();
    if (strell == nullptr) {
        return;
    }
    // Truncates: a distance of 1234.5 shows "12 M". The label is rebuilt only when that number
    // changes, not every frame.
    const int metres = static_cast<int>(strell->getDistance() / 100.0f);
    if (metres == _shownMetres) {
        return;
    }
    _shownMetres = metres;
    if (_metresLabel != nullptr) {
        _metresLabel->setString(GameUtil::format("%d M", metres));
        placeLeft(_metresLabel, kMetresLeft);
    }
}

void Hud::refreshCoins() {
    if (_coinLabel != nullptr) {
        _coinLabel->setString(GameUtil::intToString(_wallet != nullptr ? _wallet->getCoins() : 0));
        placeLeft(_coinLabel, kCoinsLeft);
    }
}

// The wallet is updated before the redraw, so the label shows the new total; with no wallet the
// count stays at 0.
void Hud::addCoins(int count) {
    if (_wallet != nullptr) {
        _wallet->add(count);
    }
    refreshCoins();
}

void Hud::onButton(Ref* sender) {
    const Strell* strell = _game.getStrell();
    auto* item = dynamic_cast<Node*>(sender);
    // The sender may be any Ref, so it is cast to Node for its tag. Presses in any state after
    // JUMPING are dropped, as are presses while paused or not playing.
    if (item == nullptr || !_game.isPlaying() || _game.isPaused() || strell == nullptr ||
        strell->getState() > Strell::JUMPING) {
        return;
    }
    switch (item->getTag()) {
    case kPauseTag:
        if (SoundManager* sound = SoundManager::getInstance()) {
            sound->playEffect(kButtonSound);
        }
        if (FlowHost* flow = _game.getFlow()) {
            flow->openSettings();
        }
        break;
    case kRushTag:
        // Affordability is checked again at the press, since the wallet may have changed since the
        // offer appeared.
        if (_wallet == nullptr || !_wallet->canAffordRush()) {
            break;
        }
        _game.startRush();
        _wallet->spendRush();
        refreshCoins();
        hideRushButton();
        break;
    case kDailyTag:
        if (FlowHost* flow = _game.getFlow()) {
            // Recording the switch away from daily mode stops showModeTips from offering the arrow
            // again.
            flow->memory().switchedToRandom = true;
            flow->replayWithMode(false);
        }
        break;
    case kRandomTag:
        if (FlowHost* flow = _game.getFlow()) {
            flow->replayWithMode(true);
        }
        break;
    default:
        break;
    }
}

void Hud::show() {
    setVisible(true);
    refreshCoins();
    showModeTips();
}

void Hud::showModeTips() {
    const Vec2 centre = LayoutUtil::visibleCenter();
    if (Sprite* tip = Sprite::createWithSpriteFrameName(_game.isDailyMode() ? "daily_tips.png" : "random_tips.png")) {
        // Left of the rope, so it never hides the rope and what lies on it at the start of a run.
        const Size& size = tip->getContentSize();
        // The tip starts just below the bottom edge with its right edge kModeTipBesideRope left of
        // centre. It rises 400 over 0.5 s, holds for 1 s, fades over 0.5 s and removes itself.
        tip->setPosition(centre.x - size.width / 2 - kModeTipBesideRope, -size.height);
        addChild(tip, 0, kModeTipTag);
        tip->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(0, 400)), DelayTime::create(1.0f),
                                        FadeOut::create(0.5f), RemoveSelf::create(true)));
    }
    if (_modeItem == nullptr) {
        return;
    }
    const float w = _modeItem->getContentSize().width;
    // The mode button slides in by its own width, stays for 5 s and slides back. It then clears
    // _modeItem before RemoveSelf, so the pointer does not outlive the item.
    _modeItem->runAction(Sequence::create(MoveBy::create(0.2f, Vec2(w, 0)), DelayTime::create(5.0f),
                                          MoveBy::create(0.2f, Vec2(-w, 0)),
                                          CallFunc::create([this] { _modeItem = nullptr; }), RemoveSelf::create(true)));
    if (_scoreBoard != nullptr) {
        // The board is shifted left by w and then slides right by w in step with the mode button;
        // after 5 s it moves left by w again.
        _scoreBoard->setPositionX(_scoreBoard->getPositionX() - w);
        _scoreBoard->runAction(Sequence::create(MoveBy::create(0.2f, Vec2(w, 0)), DelayTime::create(5.0f),
                                                MoveBy::create(0.2f, Vec2(-w, 0))));
    }
    FlowHost* flow = _game.getFlow();
    if (flow == nullptr) {
        return;
    }
    FlowHost::RunMemory& memory = flow->memory();
    // The arrow appears only after kArrowAfterGameOvers daily game overs, never after a switch to
    // random mode, and at most kMaxArrows times. The counts live in the flow's memory, so they
    // carry from run to run.
    if (memory.dailyGameOvers >= kArrowAfterGameOvers && !memory.switchedToRandom && memory.arrowShown < kMaxArrows) {
        ++memory.arrowShown;
        showModeArrow();
    }
}

void Hud::showModeArrow() {
    Sprite* arrow = Sprite::createWithSpriteFrameName("arrow.png");
    if (arrow == nullptr) {
        return;
    }
    const Vec2 start(300, visibleSize().height - 200);
    arrow->setPosition(start);
    arrow->setOpacity(0);
    addChild(arrow);
    // One cycle fades in over 0.1 s while moving by (-100, 50) over 0.5 s, waits 0.2 s, fades out
    // over 0.2 s, waits 0.5 s and jumps back to the start. After three cycles the arrow removes
    // itself.
    Sequence* once =
        Sequence::create(Spawn::create(FadeIn::create(0.1f), MoveBy::create(0.5f, Vec2(-100, 50))),
                         DelayTime::create(0.2f), FadeOut::create(0.2f), DelayTime::create(0.5f), Place::create(start));
    if (once != nullptr) {
        arrow->runAction(Sequence::create(Repeat::create(once, 3), RemoveSelf::create(true)));
    }
}
