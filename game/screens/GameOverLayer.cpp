/*
 * Builds the screen shown after a run, reading the run's metres from the flow it is given and the
 * best from the settings store. init picks one of two boards; dropIn slides that board down and
 * creates the menu, which slides up from below. After a new best, the first three buttons wag and
 * fireworks are launched later by a one-shot schedule. Every button goes through onButton, which
 * sends it to a share path, a replay, or a call on the flow or the device bridge. Shares that need
 * a snapshot outlive the layer through a weak reference and the static postScoreShare.
 */
#include "screens/GameOverLayer.h"

#include "host/FlowHost.h"
#include "model/GiftTimer.h"
#include "screens/AutoSplashLayer.h"
#include "support/GameContext.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/WeakRef.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "scene/text/Label.h"

#include <new>
#include <string>

using namespace gale;
using gale::bridge::PlatformBridge::logEventWithIntAttribute;

namespace {

constexpr int kClickSound = 0;
constexpr int kNewBestSound = 6;
constexpr int kBoastText = 12;
constexpr int kTitleText = 10;
constexpr int kLinkText = 24;
constexpr const char* kSmallShareImage = "share_small.jpg";

// Vertical offsets above the visible centre where each board settles; the new-best board sits 23
// points higher than the score board.
constexpr float kScoreBoardAbove = 247.0f;
constexpr float kNewBestBoardAbove = 270.0f;
// The board starts 700 above its resting place and the menu 650 below its own, and both cover that
// distance in kEntryTime.
constexpr float kBoardDrop = 700.0f;
constexpr float kMenuRise = 650.0f;
constexpr float kEntryTime = 0.2f;
constexpr float kCornerFadeDelay = 0.2f;
constexpr float kCornerFadeTime = 0.1f;
constexpr float kCornerInset = 60.0f;
constexpr float kCornerBelowTop = 100.0f;
constexpr float kRowX = 225.0f;
constexpr float kCurtainSlide = 0.2f;
constexpr float kRestartDelay = 0.2f;

constexpr unsigned int kScoreColor = 0xFF624904;    // red 98 green 73 blue 4
constexpr unsigned int kBestShadow = 0xFF8A1717;    // red 138 green 23 blue 23
constexpr unsigned int kNewBestShadow = 0xFF910000; // red 145
const Size kShadowOffset(0, -3);

// The metres of the run that ended.
int runMetres(const FlowHost* flow) { return flow != nullptr ? flow->runMetres() : 0; }

Size visibleSize() {
    return Director::getInstance()->getVisibleSize();
}

// A label on `board`, placed at the board's centre plus `offset`.
Label* addLabel(Node* board, const std::string& text, float size, const Vec2& offset) {
    Label* label = GameUtil::createTTFLabel(text, size);
    if (label != nullptr) {
        label->setPosition(LayoutUtil::halfSizeOf(board) + offset);
        board->addChild(label);
    }
    return label;
}

} // namespace

GameOverLayer* GameOverLayer::create() { return create(FlowHost::get()); }

// _flow is set before init because init reads the run's metres through it to choose the board.
GameOverLayer* GameOverLayer::create(FlowHost* flow) {
    auto* layer = new (std::nothrow) GameOverLayer();
    if (layer != nullptr) {
        layer->_flow = flow;
    }
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GameOverLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    ScreenSheets::ensure(ScreenSheets::kGameOverSheet);
    SettingsStore* settings = SettingsStore::getInstance();
    const int best = settings != nullptr ? settings->getBest() : 0;
    // A run counts as a new best when it reaches the stored best, but never while the best is
    // still 0. For example, with 120 metres run and a best of 120, the celebration board is shown;
    // with 119 metres the score board is shown.
    _newBest = runMetres(_flow) >= best && best != 0;
    if (_newBest) {
        showNewBestBoard();
    } else {
        showScoreBoard();
    }
    // The menu is made inside dropIn, so it exists whichever board was shown. Its two corner
    // buttons start invisible and fade in after 0.2 s, while the rest of the menu slides in.
    if (_menu != nullptr) {
        for (int tag : {kSettingsTag, kRateTag}) {
            if (Node* item = _menu->getChildByTag(tag)) {
                item->setOpacity(0);
                item->runAction(Sequence::create(DelayTime::create(kCornerFadeDelay), FadeIn::create(kCornerFadeTime)));
            }
        }
    }
    if (_newBest) {
        scheduleOnce(static_cast<SEL_SCHEDULE>(&GameOverLayer::launchFireworks), kFireworksDelay);
    }
    return true;
}

// The menu is built here even when the board sprite failed, so the screen always has its buttons.
void GameOverLayer::dropIn(Node* board, float y) {
    if (board != nullptr) {
        board->setPosition(LayoutUtil::visibleCenter().x, y + kBoardDrop);
        addChild(board);
        board->runAction(MoveBy::create(kEntryTime, Vec2(0, -kBoardDrop)));
    }
    _menu = createMenu(_newBest);
    if (_menu != nullptr) {
        // The menu keeps its own x and slides up by the same amount it was first lowered, so it
        // ends where Menu::create placed it.
        _menu->setPositionY(_menu->getPositionY() - kMenuRise);
        _menu->runAction(MoveBy::create(kEntryTime, Vec2(0, kMenuRise)));
    }
}

void GameOverLayer::showScoreBoard() {
    Sprite* board = Sprite::createWithSpriteFrameName("gv_score_bg.png");
    if (board != nullptr) {
        SettingsStore* settings = SettingsStore::getInstance();
        if (Label* distance = addLabel(board, GameUtil::format("%dM", runMetres(_flow)), 90, Vec2(0, 26))) {
            distance->setTextColor(GameUtil::colorFromARGB(kScoreColor));
        }
        if (Label* best = addLabel(board, GameUtil::format("BEST:%dM", settings != nullptr ? settings->getBest() : 0),
                                   50, Vec2(0, -64))) {
            best->enableShadow(GameUtil::colorFromARGB(kBestShadow), kShadowOffset, 0);
        }
    }
    dropIn(board, LayoutUtil::visibleCenter().y + kScoreBoardAbove);
}

void GameOverLayer::showNewBestBoard() {
    Sprite* board = Sprite::createWithSpriteFrameName("gv_high_score_bg.png");
    if (board != nullptr) {
        SettingsStore* settings = SettingsStore::getInstance();
        const Color4B shadow = GameUtil::colorFromARGB(kNewBestShadow);
        // The stored best is shown rather than the run's metres, because on this board the two are
        // expected to match.
        for (Label* label :
             {addLabel(board, "amazing!!!", 48, Vec2(0, 32)),
              addLabel(board, GameUtil::format("%dM", settings != nullptr ? settings->getBest() : 0), 90, Vec2(0, -60)),
              addLabel(board, "NEW SCORE", 32, Vec2(0, -112))}) {
            if (label != nullptr) {
                label->enableShadow(shadow, kShadowOffset, 0);
            }
        }
    }
    dropIn(board, LayoutUtil::visibleCenter().y + kNewBestBoardAbove);
}

Menu* GameOverLayer::createMenu(bool newBest) {
    Menu* menu = Menu::create();
    if (menu == nullptr) {
        return nullptr;
    }
    addChild(menu);
    const Size visible = visibleSize();
    // Places are offsets from the menu's position, so half the visible height below it is the
    // screen's bottom edge. At a height of 1280, bottom is -640, which puts row1 at -70 and row2
    // at -310.
    const float bottom = -visible.height / 2;
    float row1 = bottom + 570;
    float row2 = bottom + 330;
    float replayDrop = 28;
    // Small screens pull both rows down and shrink the replay drop. Take a player who has played
    // before on a screen 1000 high: d is -32, row1 = -500 - 32 + 486 = -46, and row2 = -500 - 32 +
    // 304 = -228.
    if (LayoutUtil::isSmallScreen()) {
        GiftTimer* gifts = GiftTimer::getInstance();
        float d = 0;
        if (gifts == nullptr || !gifts->hasPlayedBefore()) {
            d = -60; // the first counted game
        } else if (visible.height < 1100) {
            d = -32;
        }
        row1 = bottom + d + 486;
        row2 = bottom + d + 304;
        replayDrop = 20;
    }
    const bool chinese = GameUtil::isChinese();
    struct Button {
        int tag;
        const char* normal;
        const char* pressed;
        Vec2 place;
    };
    // The first two slots hold WeChat and QZone in Chinese, or Facebook and Twitter otherwise.
    // These three share buttons head the array, so the loop index tells which items wag.
    const Button buttons[] = {
        chinese ? Button{kWeChatTag, "btn_wechat_nor.png", "btn_wechat_click.png", {-kRowX, row1}}
                : Button{kFacebookTag, "gv_fb_nor.png", "gv_fb_click.png", {-kRowX, row1}},
        chinese ? Button{kQZoneTag, "btn_qzone_nor.png", "btn_qzone_click.png", {0, row1}}
                : Button{kTwitterTag, "gv_tw_nor.png", "gv_tw_click.png", {0, row1}},
        {kShareSheetTag, "gv_share_nor.png", "gv_share_click.png", {kRowX, row1}},
        {kCharactersTag, "gv_theme_nor.png", "gv_theme_click.png", {-kRowX, row2}},
        {kReplayTag, "btn_replay_nor.png", "btn_replay_click.png", {0, row2 - replayDrop}},
        {kLeaderboardTag, "gv_ranking_nor.png", "gv_ranking_click.png", {kRowX, row2}},
        {kSettingsTag,
         "btn_setting_nor.png",
         "btn_setting_click.png",
         {visible.width / 2 - kCornerInset, visible.height / 2 - kCornerBelowTop}},
        {kRateTag,
         "gv_rate_nor.png",
         "gv_rate_click.png",
         {-visible.width / 2 + kCornerInset, visible.height / 2 - kCornerBelowTop}},
    };
    const auto callback = [this](Ref* sender) { onButton(sender); };
    int index = 0;
    for (const Button& button : buttons) {
        MenuItemSprite* item =
            GameUtil::createFrameButton(button.normal, button.pressed, nullptr, button.tag, callback);
        if (item != nullptr) {
            item->setPosition(button.place);
            menu->addChild(item);
            // The three share buttons come first and wag one after the other.
            if (newBest && index < 3) {
                // The delays are 0.4, 0.8 and 1.2 s for indices 0, 1 and 2.
                wiggle(0.4f * static_cast<float>(index + 1), item);
            }
        }
        // The index counts slots, not items that were made, so a missing button does not shift the
        // delays of those after it.
        ++index;
    }
    return menu;
}

void GameOverLayer::wiggle(float delay, Node* node) {
    if (node == nullptr) {
        return;
    }
    // The turns add up to zero (20 - 40 + 40 - 40 + 40 - 20), so each cycle ends at the starting
    // angle. Each cycle lasts delay + 0.6 + (3 - delay) = 3.6 s, so all wagging buttons share one
    // period while staying offset from each other.
    Sequence* swing =
        Sequence::create(DelayTime::create(delay), RotateBy::create(0.1f, 20), RotateBy::create(0.1f, -40),
                         RotateBy::create(0.1f, 40), RotateBy::create(0.1f, -40), RotateBy::create(0.1f, 40),
                         RotateBy::create(0.1f, -20), DelayTime::create(3.0f - delay));
    if (swing != nullptr) {
        node->runAction(RepeatForever::create(swing));
    }
}

void GameOverLayer::launchFireworks(float) {
    GameRandom* random = GameContext::current().random;
    const auto draw = [random] { return random != nullptr ? random->rand() : 0; };
    const Vec2 centre = LayoutUtil::visibleCenter();
    Vector<FiniteTimeAction*> bursts;
    for (int i = 0; i < kFireworkCount; ++i) {
        // All four draws are made before the null check, so a missing particle file does not
        // change the random sequence for the bursts after it. For a non-negative draw, the style
        // is 1 to 4, x is -300 to 299 and y is 100 to 499 from the centre.
        const int style = draw() % 4 + 1;
        ParticleSystemQuad* effect = ParticleSystemQuad::create(GameUtil::format("particle/fireworks_%d.plist", style));
        const int x = draw() % 600 - 300;
        const int y = draw() % 400 + 100;
        // A draw of 37 gives 37 % 15 = 7, so 0.7 + 0.2 = 0.9 s; the range is 0.2 to 1.6 s.
        const float delay = static_cast<float>(draw() % 15) / 10.0f + 0.2f;
        if (effect == nullptr) {
            continue;
        }
        effect->setAutoRemoveOnFinish(true);
        effect->setPosition(centre + Vec2(static_cast<float>(x), static_cast<float>(y)));
        // Held here until shown, so a layer that leaves first takes the waiting ones with it.
        _pendingFireworks.pushBack(effect);
        // The bursts run in parallel through a Spawn, so each one waits only for its own delay
        // before it is added and dropped from the pending list.
        bursts.pushBack(Sequence::create(DelayTime::create(delay), CallFunc::create([this, effect] {
                                             addChild(effect);
                                             _pendingFireworks.eraseObject(effect);
                                         })));
    }
    if (!bursts.empty()) {
        runAction(Spawn::create(bursts));
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kNewBestSound);
    }
}

void GameOverLayer::onButton(Ref* sender) {
    // The settings panel does not block this screen's buttons; only the rating prompt does.
    if (_flow != nullptr && _flow->isRatingShown()) {
        return;
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kClickSound);
    }
    using namespace gale::bridge;
    auto* item = dynamic_cast<Node*>(sender);
    // A sender that is not a Node becomes -1 and falls through to the default case.
    switch (item != nullptr ? item->getTag() : -1) {
    case kFacebookTag:
        shareScore(kFacebook);
        break;
    case kTwitterTag:
        shareScore(kTwitter);
        break;
    case kWeChatTag:
        shareScore(kWeChatTimeline);
        break;
    case kQZoneTag:
        shareScore(kQZone);
        break;
    case kShareSheetTag:
        shareScore(kShareSheet);
        break;
    case kReplayTag:
        replay();
        break;
    case kLeaderboardTag:
        PlatformBridge::showLeaderboard();
        break;
    case kReservedTag:
        PlatformBridge::reservedAction();
        break;
    case kRateTag:
        if (_flow != nullptr) {
            _flow->openRating();
        }
        break;
    case kCharactersTag:
        if (_flow != nullptr) {
            _flow->openChooser(false);
        }
        break;
    case kSettingsTag:
        if (_flow != nullptr) {
            _flow->openSettings();
        }
        break;
    default:
        break;
    }
}

void GameOverLayer::shareScore(int platform) {
    logEventWithIntAttribute("shareScore", "p", platform);
    // WeChat and QZone share the packaged picture at once; the other platforms first need a fresh
    // snapshot.
    if (platform == gale::bridge::kWeChatTimeline || platform == gale::bridge::kQZone) {
        postScoreShare(platform);
    } else {
        shareWithSnapshot(platform);
    }
}

void GameOverLayer::shareWithSnapshot(int platform) {
    if (Sprite* strip = Sprite::create(GameUtil::isChinese() ? "share_bars_cn.png" : "share_bars_en.png")) {
        // Centred horizontally on the design width with its bottom edge at y 0. The tag also
        // serves as its z, so it lies above the layer's other children.
        strip->setPosition(LayoutUtil::kDesignWidth / 2, strip->getContentSize().height / 2);
        strip->setTag(kStripTag);
        addChild(strip, kStripTag);
    }
    // The layer may leave the scene before the picture is written.
    WeakRef<GameOverLayer> self(this);
    const bool accepted =
        GameUtil::captureNode(_flow != nullptr ? _flow->runNode() : nullptr, [self, platform](RenderTexture*, const std::string&) {
            if (GameOverLayer* layer = self.get()) {
                layer->removeChildByTag(kStripTag, true);
            }
            postScoreShare(platform);
        });
    if (!accepted) {
        log("GameOverLayer: no snapshot to share");
        // When the capture is refused, the callback never runs, so the strip has to be removed
        // here.
        removeChildByTag(kStripTag, true);
    }
}

void GameOverLayer::postScoreShare(int platform) {
    TextTable* texts = TextTable::getInstance();
    if (texts == nullptr) {
        return;
    }
    // The boast text is a format string from the text table, filled in with the run's metres.
    const std::string text = GameUtil::formatUnbounded(texts->getText(kBoastText).c_str(), runMetres(FlowHost::get()));
    const bool packaged = platform == gale::bridge::kWeChatTimeline || platform == gale::bridge::kQZone;
    // Snapshot shares use the path from GameUtil::shareImagePath, while WeChat and QZone use the
    // bundled small picture resolved to a full path.
    const std::string image =
        packaged ? FileUtils::getInstance()->fullPathForFilename(kSmallShareImage) : GameUtil::shareImagePath();
    gale::bridge::PlatformBridge::share(platform, texts->getText(kTitleText), text, texts->getText(kLinkText), image);
}

void GameOverLayer::replay() {
    if (_menu != nullptr) {
        // The menu is disabled first so a second press cannot start another restart while the
        // curtain moves.
        _menu->setEnabled(false);
    }
    FlowHost* flow = _flow;
    if (flow == nullptr) {
        return;
    }
    flow->hideGiftTips();
    flow->hideCoinBadge();
    // The same mode again.
    const bool daily = flow->isDailyRun();
    AutoSplashLayer* curtain = AutoSplashLayer::create();
    if (curtain == nullptr) {
        // Without a curtain, the restart happens at once.
        flow->replayWithMode(daily);
        return;
    }
    const float width = visibleSize().width;
    // The curtain starts one screen width to the left, slides fully over the screen in 0.2 s,
    // waits 0.2 s and then restarts. The lambda captures the flow and the mode rather than the
    // layer.
    curtain->setPosition(-width, 0);
    addChild(curtain);
    curtain->runAction(Sequence::create(MoveBy::create(kCurtainSlide, Vec2(width, 0)), DelayTime::create(kRestartDelay),
                                        CallFunc::create([flow, daily] { flow->replayWithMode(daily); })));
}
