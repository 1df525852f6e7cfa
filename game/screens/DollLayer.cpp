/*
 * Shows the prize machine as a layer over its owner, with lights, a skeleton-animated machine, the
 * coin count and back and play buttons. play pays the price and runs a box animation. It disables
 * the menu and schedules the run and stop sounds and then reveal. reveal fades a white flash over
 * the running scene and hides the machine behind it. It then draws a prize through ThemeManager,
 * hands it to the flow to show, and closes. close removes the layer, runs the closing callback
 * once and resumes the music.
 */
#include "screens/DollLayer.h"

#include "host/FlowHost.h"
#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "support/GameContext.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/SoundManager.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"
#include "skeleton/SkeletonAnimation.h"

#include <new>
#include <utility>

using namespace gale;

namespace {

// Sound ids passed to SoundManager::playEffect.
constexpr int kClickSound = 0;
constexpr int kRunSound = 9;
constexpr int kStopSound = 10;
constexpr int kStartSound = 11;
// The machine's skeleton animations are named box1 to box5.
constexpr int kBoxAnimations = 5;
constexpr float kSmallScale = 0.8f;

void playSound(int id) {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(id);
    }
}

void addAt(Node* parent, Node* child, const Vec2& position) {
    if (child != nullptr) {
        child->setPosition(position);
        parent->addChild(child);
    }
}

} // namespace

DollLayer* DollLayer::create() {
    auto* layer = new (std::nothrow) DollLayer();
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// When the layer cannot be made, onClosed still runs so the caller's flow goes on. A null owner
// returns null without calling it.
DollLayer* DollLayer::showOn(Node* owner, FlowHost* flow, std::function<void()> onClosed) {
    if (owner == nullptr) {
        return nullptr;
    }
    DollLayer* machine = create();
    if (machine == nullptr) {
        log("DollLayer: the prize machine cannot be made");
        if (onClosed) {
            onClosed();
        }
        return nullptr;
    }
    machine->_owner = owner;
    machine->_flow = flow;
    machine->_onClosed = std::move(onClosed);
    owner->addChild(machine, kZOrder);
    return machine;
}

bool DollLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    ScreenSheets::ensure(ScreenSheets::kChooserSheet);
    const Vec2 centre = LayoutUtil::visibleCenter();
    const float height = LayoutUtil::visibleHeight();
    const bool small = LayoutUtil::isSmallScreen();
    _background = Sprite::create("theme_bg.png");
    addAt(this, _background, centre);
    if (Sprite* strip = Sprite::createWithSpriteFrameName("doll_lights.png")) {
        strip->setScale(2.0f);
        // The strip is drawn at twice its content height, so centring it one content height below
        // the top puts its top edge on the visible top.
        addAt(this, strip, Vec2(400, height - strip->getContentSize().height));
    }
    if (Sprite* top = Sprite::create("doll_lights_top.png")) {
        addAt(this, top, Vec2(400, height - LayoutUtil::halfSizeOf(top).y));
    }
    if (Sprite* bottom = Sprite::create("doll_lights_bottom.png")) {
        addAt(this, bottom, Vec2(400, LayoutUtil::halfSizeOf(bottom).y));
    }
    _machine = skel::SkeletonAnimation::createWithFile("doll.json", "doll.atlas", 1.0f);
    if (_machine != nullptr) {
        // Small screens get the machine at 0.8 scale and a different offset from the centre.
        _machine->setScale(small ? kSmallScale : 1.0f);
        addAt(this, _machine, small ? centre - Vec2(20, -32) : centre - Vec2(24, -74));
    }
    addAt(this, Sprite::createWithSpriteFrameName("doll_gold.png"), Vec2(46, height - 110));
    const CoinWallet* wallet = CoinWallet::getInstance();
    // Shows 0 when there is no wallet.
    _coinLabel = GameUtil::createTTFLabel(GameUtil::intToString(wallet != nullptr ? wallet->getCoins() : 0), 44);
    if (_coinLabel != nullptr) {
        // The label's centre is at half its width plus 90, so a centre-anchored label starts at x
        // 90.
        addAt(this, _coinLabel, Vec2(_coinLabel->getContentSize().width / 2 + 90, height - 122));
    }
    createMenu();
    return true;
}

void DollLayer::createMenu() {
    _menu = Menu::create();
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu);
    const bool small = LayoutUtil::isSmallScreen();
    const geMenuCallback callback = [this](Ref* sender) { onButton(sender); };
    _backButton =
        GameUtil::createFrameButton("theme_back_nor.png", "theme_back_click.png", nullptr, kBackTag, callback);
    if (_backButton != nullptr) {
        if (small) {
            _backButton->setScale(kSmallScale);
        }
        addAt(_menu, _backButton, small ? Vec2(-236, -420) : Vec2(-296, -520));
    }
    _playButton =
        GameUtil::createFrameButton("doll_btn_nor.png", "doll_btn_click.png", "doll_btn_dis.png", kPlayTag, callback);
    if (_playButton == nullptr) {
        return;
    }
    if (small) {
        _playButton->setScale(kSmallScale);
    }
    addAt(_menu, _playButton, small ? Vec2(100, -420) : Vec2(130, -520));
    // Whether the player can pay is asked once: coins cannot change while the machine is open.
    const CoinWallet* wallet = CoinWallet::getInstance();
    const bool canPay = wallet != nullptr && wallet->canAffordPrize();
    addAt(_playButton, Sprite::createWithSpriteFrameName(canPay ? "doll_gold.png" : "doll_gold_g.png"), Vec2(106, 68));
    // Falls back to the default price when there is no wallet.
    const int price = wallet != nullptr ? wallet->getPrizePrice() : CoinWallet::kPrizePrice;
    addAt(_playButton, GameUtil::createTTFLabel(GameUtil::intToString(price), 56), Vec2(252, 56));
    // A disabled button shows its doll_btn_dis frame.
    _playButton->setEnabled(canPay);
}

void DollLayer::onButton(Ref* sender) {
    // Back removes this layer from its chooser: hold it until the press is handled.
    RefPtr<DollLayer> self(this);
    playSound(kClickSound);
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    if (item->getTag() == kBackTag) {
        close();
    } else if (item->getTag() == kPlayTag) {
        play();
    }
}

void DollLayer::close() {
    // Taken out and cleared before the removal, so a second close cannot run the callback again.
    // The callback runs only after the layer has left its parent.
    const std::function<void()> onClosed = std::move(_onClosed);
    _onClosed = nullptr;
    removeFromParentAndCleanup(true);
    if (onClosed) {
        onClosed();
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->resumeMusic();
    }
}

void DollLayer::play() {
    CoinWallet* wallet = CoinWallet::getInstance();
    // Checked again at press time. Nothing is spent when the wallet is missing or short of coins.
    if (wallet == nullptr || !wallet->canAffordPrize()) {
        return; // the button was disabled when the machine opened
    }
    // spendPrize's result is the coin count shown from now on.
    const int coins = wallet->spendPrize();
    if (_coinLabel != nullptr) {
        _coinLabel->setString(GameUtil::intToString(coins));
    }
    if (_machine != nullptr) {
        GameRandom* random = GameContext::current().random;
        // The box is rand() % 5 + 1: 17 gives 17 % 5 + 1 = 3, so "box3". Without a random source
        // it is always box1.
        const int box = (random != nullptr ? random->rand() : 0) % kBoxAnimations + 1;
        _machine->setAnimation(0, GameUtil::format("box%d", box), false);
    }
    if (_menu != nullptr) {
        // Disabling the menu blocks a second play or back while the draw runs. The layer closes at
        // the end of reveal.
        _menu->setEnabled(false);
    }
    // The delays are differences, so kRunSoundAt, kStopSoundAt and kRevealAt count from the press
    // and must not decrease in that order.
    runAction(Sequence::create(DelayTime::create(kRunSoundAt), CallFunc::create([] { playSound(kRunSound); }),
                               DelayTime::create(kStopSoundAt - kRunSoundAt),
                               CallFunc::create([] { playSound(kStopSound); }),
                               DelayTime::create(kRevealAt - kStopSoundAt), CallFunc::create([this] { reveal(); })));
    // The music is paused for the draw and resumed in close.
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->pauseMusic();
    }
    playSound(kStartSound);
}

void DollLayer::reveal() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // The flash goes on the running scene, so it needs one. Without it, reveal logs and returns.
    LayerColor* flash = scene != nullptr ? LayerColor::create(Color4B(255, 255, 255, 255)) : nullptr;
    if (flash == nullptr) {
        log("DollLayer: no flash for the draw");
        return;
    }
    // Starts transparent so that the fade-in covers the machine.
    flash->setOpacity(0);
    scene->addChild(flash, kZOrder);
    // The flash's actions hold the machine: it is removed by the last of them.
    RefPtr<DollLayer> self(this);
    auto draw = [self] {
        DollLayer* machine = self.get();
        // Hides the background, menu and machine while the flash is fully white. The lights and
        // coin count stay visible.
        for (Node* part : {static_cast<Node*>(machine->_background), static_cast<Node*>(machine->_menu),
                           static_cast<Node*>(machine->_machine)}) {
            if (part != nullptr) {
                part->setVisible(false);
            }
        }
        ThemeManager* themes = ThemeManager::getInstance();
        if (themes == nullptr) {
            return;
        }
        bool isNew = false;
        // drawPrize returns the won theme and sets isNew. openNewHero is given both.
        const ThemeType won = themes->drawPrize(&isNew);
        if (machine->_flow != nullptr) {
            machine->_flow->openNewHero(won, isNew);
        }
    };
    // The flash fades in for 0.1 s and holds for 0.3 s. The prize is drawn at 0.4 s, the flash
    // fades out for 0.3 s, then the machine closes and the flash removes itself.
    flash->runAction(Sequence::create(FadeIn::create(0.1f), DelayTime::create(0.3f), CallFunc::create(draw),
                                      FadeOut::create(0.3f), CallFunc::create([self] { self->close(); }),
                                      RemoveSelf::create(true)));
}
