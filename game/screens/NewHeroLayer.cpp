/*
 * Builds the new-character screen over the running scene and handles its buttons. init lays out
 * the card and the buttons from createButtons and createButton, starts the fades and schedules a
 * single particle burst; markNew adds the badge afterwards. Every button goes through onButton.
 * Back removes the screen. Play sets the character and asks the flow to close the chooser and
 * replay. Each share tag goes to share, which captures a picture asynchronously; postShare then
 * sends it with texts from the text table once the file exists.
 */
#include "screens/NewHeroLayer.h"

#include "host/FlowHost.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/MenuItemColor.h"
#include "support/MenuShollowTouches.h"
#include "support/SoundManager.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/MenuItem.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "scene/text/Label.h"

#include <algorithm>
#include <new>

using namespace gale;
namespace Bridge = gale::bridge::PlatformBridge;

namespace {

// The effect id played on every button press.
constexpr int kClickSound = 0;
constexpr unsigned int kBackdrop = 0x995BC4B1; // red 91, green 196, blue 177 at alpha 153
constexpr std::uint8_t kBackdropOpacity = 153;
constexpr float kFadeTime = 0.1f;
// Seconds after init before the particles are added.
constexpr float kParticleDelay = 0.3f;
const Color4B kNameColor(98, 17, 17, 255);
const Color4B kPlayColor(252, 73, 61, 255);
const Color4B kPlayPressed(186, 68, 63, 255);
const Color4B kBandColor(205, 39, 22, 255);
const Color4B kBandPressed(149, 40, 33, 255);
const Color4B kBadgeColor(254, 82, 36, 255);
// The texts of the share: the boast (one "%s" for the name), the title and the link.
constexpr int kBoastText = 13;
constexpr int kTitleText = 10;
constexpr int kLinkText = 24;

// The share sheet tag and any unknown tag both map to the share sheet.
int platformOfTag(int tag) {
    switch (tag) {
    case NewHeroLayer::kFacebookTag:
        return gale::bridge::kFacebook;
    case NewHeroLayer::kTwitterTag:
        return gale::bridge::kTwitter;
    case NewHeroLayer::kWeChatTag:
        return gale::bridge::kWeChatTimeline;
    case NewHeroLayer::kQZoneTag:
        return gale::bridge::kQZone;
    default:
        return gale::bridge::kShareSheet;
    }
}

} // namespace

NewHeroLayer* NewHeroLayer::create(ThemeType theme) {
    auto* layer = new (std::nothrow) NewHeroLayer();
    if (layer == nullptr) {
        return nullptr;
    }
    // On a failed init the half-made layer is released, not deleted.
    if (!layer->init(theme)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

NewHeroLayer* NewHeroLayer::show(ThemeType theme) { return show(theme, FlowHost::get()); }

NewHeroLayer* NewHeroLayer::show(ThemeType theme, FlowHost* flow) {
    Scene* scene = Director::getInstance()->getRunningScene();
    // With no running scene no layer is made; either failure is logged with the character's id.
    NewHeroLayer* layer = scene != nullptr ? create(theme) : nullptr;
    if (layer == nullptr) {
        log("NewHeroLayer: the screen of character %d cannot be shown", theme);
        return nullptr;
    }
    // The flow is set after init, which does not read it; only the play case of onButton uses it.
    layer->_flow = flow;
    scene->addChild(layer);
    return layer;
}

bool NewHeroLayer::init(ThemeType theme) {
    if (!LayerColor::initWithColor(GameUtil::colorFromARGB(kBackdrop))) {
        return false;
    }
    const ThemeManager* themes = ThemeManager::getInstance();
    if (themes == nullptr) {
        log("NewHeroLayer: no character catalogue");
        return false;
    }
    // The pointer into the catalogue is kept for play, share and postShare.
    _theme = &themes->getTheme(theme);
    ScreenSheets::ensureAll(); // the character's picture and the share buttons
    const Vec2 centre = LayoutUtil::visibleCenter();
    _card = Sprite::create("hero_bg.png");
    if (_card == nullptr) {
        return false;
    }
    _card->setPosition(centre);
    addChild(_card);
    // The buttons are made before the fade loop below, which needs _menu.
    createButtons();
    const Vec2 half = LayoutUtil::halfSizeOf(_card);
    if (Sprite* picture = Sprite::createWithSpriteFrameName(_theme->getImagePath())) {
        picture->setAnchorPoint(Vec2(0.5f, 0.0f));
        picture->setScale(2.0f);
        // Anchored at its bottom centre and scaled to 2, the picture stands 98 above the card's
        // centre, with the name 10 below that centre.
        picture->setPosition(half + Vec2(0, 98));
        _card->addChild(picture);
    }
    if (Label* name = GameUtil::createLabel(_theme->getLocalizedName(GameUtil::isChinese()), 48)) {
        name->setTextColor(kNameColor);
        name->setPosition(half + Vec2(0, -10));
        _card->addChild(name);
    }
    setOpacity(0);
    // The backdrop fades from 0 to 153 while the card and the menu fade in over the same 0.1 s.
    // Their opacity cascades, so their children follow.
    runAction(FadeTo::create(kFadeTime, kBackdropOpacity));
    for (Node* part : {static_cast<Node*>(_card), static_cast<Node*>(_menu)}) {
        if (part != nullptr) {
            part->setOpacity(0);
            part->setCascadeOpacityEnabled(true);
            part->runAction(FadeIn::create(kFadeTime));
        }
    }
    scheduleOnce(static_cast<SEL_SCHEDULE>(&NewHeroLayer::showParticles), kParticleDelay);
    return true;
}

void NewHeroLayer::hideBeneathWhileShown(std::function<void(bool shown)> showBeneath) {
    _showBeneath = std::move(showBeneath);
    // If the screen is already running, the hiding happens at once; otherwise onEnter applies it.
    // An empty function stops both calls.
    if (_showBeneath && isRunning()) {
        _showBeneath(false);
    }
}

void NewHeroLayer::onEnter() {
    LayerColor::onEnter();
    if (_showBeneath) {
        _showBeneath(false);
    }
}

void NewHeroLayer::onExit() {
    // This is called before the base onExit, while the screen is still running.
    if (_showBeneath) {
        _showBeneath(true);
    }
    LayerColor::onExit();
}

void NewHeroLayer::markNew() {
    // The badge tag prevents a second badge; with no card there is no badge.
    if (_card == nullptr || _card->getChildByTag(kBadgeTag) != nullptr) {
        return;
    }
    LayerColor* badge = LayerColor::create(kBadgeColor, 220, 64);
    if (badge == nullptr) {
        return;
    }
    badge->setCascadeOpacityEnabled(true);
    // The badge is placed 110 left of and 40 above the card's centre.
    badge->setPosition(LayoutUtil::halfSizeOf(_card) + Vec2(-110, 40));
    badge->setTag(kBadgeTag);
    if (Label* caption = GameUtil::createTTFLabel("NEW", 36)) {
        caption->setPosition(LayoutUtil::halfSizeOf(badge) + Vec2(0, -12));
        badge->addChild(caption);
    }
    _card->addChild(badge);
}

void NewHeroLayer::createButtons() {
    // The menu is added before any button because createButton needs _menu.
    _menu = MenuShollowTouches::create();
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu);
    if (MenuItemColor* play = MenuItemColor::create(kPlayColor, 484, 166)) {
        play->setTag(kPlayTag);
        play->setCallback([this](Ref* sender) { onButton(sender); });
        play->setSelectedColor(kPlayPressed);
        play->addBand(kBandColor, kBandPressed, 6);
        play->setPosition(0, -168);
        _menu->addChild(play);
        if (Sprite* arrow = Sprite::createWithSpriteFrameName("hero_play_arrow.png")) {
            arrow->setPosition(LayoutUtil::halfSizeOf(play));
            play->addChild(arrow);
        }
    }
    MenuItemSprite* back = createButton(kBackTag, "hero_btn_back_nor.png", "hero_btn_back_click.png");
    const bool chinese = GameUtil::isChinese();
    // Chinese builds show WeChat and QZone, others Facebook and Twitter; the third button is
    // always the share sheet.
    MenuItemSprite* shares[] = {
        chinese ? createButton(kWeChatTag, "btn_wechat_nor.png", "btn_wechat_click.png")
                : createButton(kFacebookTag, "gv_fb_nor.png", "gv_fb_click.png"),
        chinese ? createButton(kQZoneTag, "btn_qzone_nor.png", "btn_qzone_click.png")
                : createButton(kTwitterTag, "gv_tw_nor.png", "gv_tw_click.png"),
        createButton(kShareSheetTag, "gv_share_nor.png", "gv_share_click.png"),
    };
    // The three share buttons are scaled to 0.76 except on a small screen.
    if (!LayoutUtil::isSmallScreen()) {
        for (MenuItemSprite* item : shares) {
            if (item != nullptr) {
                item->setScale(0.76f);
            }
        }
    }
    if (back != nullptr) {
        back->setPosition(-264, -440);
    }
    // The back button and the three share buttons form a row at y = -440, 176 apart, from -264 to
    // 264.
    const float shareX[] = {-88, 88, 264};
    for (int i = 0; i < 3; ++i) {
        if (shares[i] != nullptr) {
            shares[i]->setPosition(shareX[i], -440);
        }
    }
}

MenuItemSprite* NewHeroLayer::createButton(int tag, const char* normalFrame, const char* pressedFrame) {
    Sprite* normal = Sprite::createWithSpriteFrameName(normalFrame);
    Sprite* pressed = Sprite::createWithSpriteFrameName(pressedFrame);
    // A single missing frame gives no button and a log line.
    if (_menu == nullptr || normal == nullptr || pressed == nullptr) {
        log("NewHeroLayer: [%s] no button", normalFrame);
        return nullptr;
    }
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, nullptr, [this](Ref* sender) { onButton(sender); });
    if (item != nullptr) {
        item->setTag(tag);
        _menu->addChild(item);
    }
    return item;
}

void NewHeroLayer::showParticles(float) {
    // An unreadable particle file gives no system; the screen goes on without it.
    ParticleSystemQuad* particles = ParticleSystemQuad::create(kParticleFile);
    if (particles == nullptr) {
        return;
    }
    // The particles sit 560 above the visible centre, and the system removes itself when it
    // finishes.
    particles->setPosition(LayoutUtil::visibleCenter() + Vec2(0, 560));
    particles->setAutoRemoveOnFinish(true);
    addChild(particles);
}

void NewHeroLayer::onButton(Ref* sender) {
    // Back removes this screen: hold it until the press is handled.
    RefPtr<NewHeroLayer> self(this);
    // The click plays even when the sender turns out not to be a node.
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kClickSound, false);
    }
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    // The tag is kept for platformOfTag, which maps each share tag to its platform.
    switch (const int tag = item->getTag()) {
    case kBackTag:
        removeFromParentAndCleanup(true);
        break;
    case kPlayTag:
        if (ThemeManager* themes = ThemeManager::getInstance()) {
            // The chosen character becomes current before the flow closes the chooser and replays,
            // so it is already current when the replay is asked for.
            themes->setCurrentTheme(_theme->id);
        }
        if (_flow != nullptr) {
            _flow->closeChooser();
            _flow->replay();
        }
        break;
    case kFacebookTag:
    case kTwitterTag:
    case kWeChatTag:
    case kQZoneTag:
    case kShareSheetTag:
        share(platformOfTag(tag));
        break;
    default:
        break;
    }
}

Sprite* NewHeroLayer::createShareCard(const Theme& theme) {
    ScreenSheets::ensure(ScreenSheets::kChooserSheet);
    Sprite* card = Sprite::create("hero_share_bg.png");
    if (card == nullptr) {
        return nullptr;
    }
    const Vec2 half = LayoutUtil::halfSizeOf(card);
    card->setPosition(half);
    if (Sprite* picture = Sprite::createWithSpriteFrameName(theme.getImagePath())) {
        const Size& size = picture->getContentSize();
        const float larger = std::max(size.width, size.height);
        // A picture of 80 × 120 has a larger side of 120 and is scaled by 160 / 120 ≈ 1.33 to
        // about 107 × 160. A zero size skips the scaling rather than divide by zero.
        if (larger > 0) {
            picture->setScale(kShareImageSide / larger);
        }
        picture->setPosition(half);
        card->addChild(picture);
    }
    if (Sprite* logo = Sprite::create("hero_share_logo.png")) {
        logo->setAnchorPoint(Vec2(0, 0));
        logo->setPosition(0, 0);
        card->addChild(logo);
    }
    return card;
}

void NewHeroLayer::share(int platform) {
    // The capture's completion may come after this screen has closed: it holds the screen.
    RefPtr<NewHeroLayer> self(this);
    // A picture left from an earlier share must not pass for this one when this capture fails.
    gale::FileUtils* files = gale::FileUtils::getInstance();
    files->removeFile(GameUtil::shareImagePath());
    // The callback shares only if a file exists at the written path, so a failed capture shares
    // nothing.
    const GameUtil::CaptureCallback done = [self, platform](RenderTexture*, const std::string& path) {
        if (gale::FileUtils::getInstance()->isFileExist(path)) {
            self->postShare(platform);
        }
    };
    // WeChat Timeline and QZone get a composed card; every other platform gets a screen capture.
    if (platform == gale::bridge::kWeChatTimeline || platform == gale::bridge::kQZone) {
        // The card is drawn off the scene and never added to it.
        Sprite* card = createShareCard(*_theme);
        if (card == nullptr || !GameUtil::captureNode(card, done)) {
            log("NewHeroLayer: no share card for character %d", _theme->id);
        }
    } else if (!GameUtil::captureScreen(done)) {
        log("NewHeroLayer: no screen capture to share");
    }
    // The event is logged whether or not the capture started.
    Bridge::logEventWithAttributes("shareHero", "p", GameUtil::intToString(platform), "h",
                                   GameUtil::intToString(_theme->id));
}

void NewHeroLayer::postShare(int platform) {
    TextTable* texts = TextTable::getInstance();
    if (texts == nullptr) {
        return;
    }
    const std::string name = _theme->getLocalizedName(GameUtil::isChinese());
    // The name is localized the same way as on the card, then put into the boast.
    const std::string text = GameUtil::formatUnbounded(texts->getText(kBoastText).c_str(), name.c_str());
    // Sends the title, the boast, the link and the image path written by the capture.
    Bridge::share(platform, texts->getText(kTitleText), text, texts->getText(kLinkText), GameUtil::shareImagePath());
}
