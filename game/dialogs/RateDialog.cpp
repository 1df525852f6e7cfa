/*
 * Builds the rating prompt and decides when it appears on its own. showIfDue counts game overs in
 * a static counter; once enough have passed and a run sets a new best, it adds a delayed prompt
 * and marks the game rated, so it stops asking. show adds an immediate prompt without that check.
 * init builds the board, the yes/no menu and their captions, slides them down from one screen up
 * while the backdrop fades in, and tells the flow the prompt is up; close removes it and tells the
 * flow it is gone.
 */
#include "dialogs/RateDialog.h"

#include "dialogs/DialogParts.h"
#include "host/FlowHost.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "bridge/PlatformBridge.h"

#include "core/RefPtr.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/Menu.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {

constexpr float kLabelSize = 48.0f;
constexpr std::uint8_t kBackdropOpacity = 153;
constexpr float kEntryDelay = 0.5f;    // the automatic prompt waits for the game-over screen
// The delayed prompt takes 0.5 s of wait plus a 0.3 s slide, 0.8 s in all, against 0.2 s for the
// immediate one.
constexpr float kDelayedSlide = 0.3f;
constexpr float kImmediateSlide = 0.2f;

} // namespace

// The current flow is used, which may be null. A null flow only means the prompt reports nothing.
RateDialog* RateDialog::create(bool delayed) { return create(delayed, FlowHost::get()); }

// The flow is stored before init because init reports the prompt to it.
RateDialog* RateDialog::create(bool delayed, FlowHost* flow) {
    auto* dialog = new (std::nothrow) RateDialog();
    if (dialog != nullptr) {
        dialog->_flow = flow;
    }
    if (dialog == nullptr || !dialog->init(delayed)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

// The flow tracks the shown prompt, so with no flow none counts as shown.
bool RateDialog::isShown() {
    const FlowHost* flow = FlowHost::get();
    return flow != nullptr && flow->isRatingShown();
}

// Returns false, adding nothing, when no scene is running or the prompt cannot be made.
bool RateDialog::addToRunningScene(bool delayed, FlowHost* flow) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    RateDialog* dialog = create(delayed, flow);
    if (dialog == nullptr) {
        return false;
    }
    scene->addChild(dialog);
    return true;
}

bool RateDialog::showIfDue(bool newBest) { return showIfDue(newBest, FlowHost::get()); }

bool RateDialog::showIfDue(bool newBest, FlowHost* flow) {
    SettingsStore* settings = SettingsStore::getInstance();
    // Once rated, the counter stops advancing.
    if (settings == nullptr || settings->getBool(SettingsStore::kRated)) {
        return false;
    }
    // The post-increment counts every game over that reaches here, even those without a new best.
    // For example, if kGameOversBeforePrompt were 3, the fourth such game over (counted 3) would
    // be the first that could prompt, and only with a new best.
    const int counted = s_gameOverCount++;
    if (counted < kGameOversBeforePrompt || !newBest) {
        return false;
    }
    // If the prompt cannot be added, kRated stays unset, so a later game over may try again.
    if (!addToRunningScene(true, flow)) {
        return false;
    }
    // The game is marked rated as soon as the prompt shows, whatever the player answers.
    settings->setBool(SettingsStore::kRated, true);
    return true;
}

void RateDialog::show() { show(FlowHost::get()); }

// The immediate prompt neither checks nor sets kRated, and ignores whether it was added.
void RateDialog::show(FlowHost* flow) { addToRunningScene(false, flow); }

bool RateDialog::init(bool delayed) {
    // The layer starts fully clear; the fade brings it up to kBackdropOpacity.
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, 0))) {
        return false;
    }
    // The yes and no frames are on the settings sheet.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("settings.plist");
    Sprite* board = Sprite::create("board.png");
    Menu* menu = Menu::create();
    const geMenuCallback callback = [this](Ref* sender) { onButton(sender); };
    MenuItemSprite* yes = DialogParts::createFrameButton("rate_ok_nor.png", "rate_ok_click.png", callback);
    MenuItemSprite* no = DialogParts::createFrameButton("rate_cancel_nor.png", "rate_cancel_click.png", callback);
    // Nothing is added to the layer until all four parts exist.
    if (board == nullptr || menu == nullptr || yes == nullptr || no == nullptr) {
        return false;
    }
    board->setPosition(LayoutUtil::visibleCenter());
    addChild(board);
    addChild(menu);
    yes->setTag(kYesTag);
    yes->setPosition(0, -146);
    no->setTag(kNoTag);
    // Both buttons sit below the menu's origin, yes above no, 154 units apart.
    no->setPosition(0, -300);
    menu->addChild(yes);
    menu->addChild(no);

    Label* question = GameUtil::createLabel(DialogParts::text(21), kLabelSize);
    if (question != nullptr) {
        // The question wraps in a centred 590×120 box, 20 units above the board's centre.
        question->setDimensions(590, 120);
        question->setAlignment(TextHAlignment::CENTER, question->getVerticalAlignment());
        question->setPosition(LayoutUtil::halfSizeOf(board) + Vec2(0, 20));
        board->addChild(question);
    }
    Label* yesLabel =
        DialogParts::addCaption(yes, 22, kLabelSize, LayoutUtil::halfSizeOf(yes) - Vec2(0, 12));
    Label* noLabel = DialogParts::addCaption(no, 23, kLabelSize, LayoutUtil::halfSizeOf(no) - Vec2(0, 12));
    // In Chinese all three labels move up 10 units. For example, a caption 12 below the centre
    // ends 2 below it.
    if (GameUtil::isChinese()) {
        for (Label* label : {question, yesLabel, noLabel}) {
            if (label != nullptr) {
                label->setPosition(label->getPosition() + Vec2(0, 10));
            }
        }
    }

    // Board and menu start one screen above and slide down into place while the backdrop darkens.
    const float height = LayoutUtil::visibleHeight();
    // Each part moves up by the visible height from where it was placed. For example, with a
    // height of 1280 a board at y 640 starts at 1920.
    for (Node* part : {static_cast<Node*>(board), static_cast<Node*>(menu)}) {
        part->setPositionY(part->getPositionY() + height);
    }
    const float slide = delayed ? kDelayedSlide : kImmediateSlide;
    // The same distance brings each part back exactly. When delayed, each part waits kEntryDelay
    // first, and the fade below uses the same wait and duration, so all three finish together.
    for (Node* part : {static_cast<Node*>(board), static_cast<Node*>(menu)}) {
        ActionInterval* move = MoveBy::create(slide, Vec2(0, -height));
        part->runAction(delayed ? static_cast<Action*>(Sequence::create(DelayTime::create(kEntryDelay), move))
                                : move);
    }
    ActionInterval* fade = FadeTo::create(slide, kBackdropOpacity);
    runAction(delayed ? static_cast<Action*>(Sequence::create(DelayTime::create(kEntryDelay), fade)) : fade);

    _board = board;
    _menu = menu;
    // The flow hears of the prompt only after init has succeeded, so a failed init owes it no gone
    // report.
    if (_flow != nullptr) {
        _flow->ratingPromptUp(*this);
    }
    gale::bridge::PlatformBridge::logEvent("rateShow");
    return true;
}

void RateDialog::onButton(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    // The reference is held because close removes the dialog, possibly dropping its last
    // reference, before it reports to the flow.
    RefPtr<RateDialog> self(this); // either button removes the prompt
    // The click plays for any node sender, even one with an unknown tag.
    DialogParts::playClick();
    switch (item->getTag()) {
    case kYesTag:
        // The link opens before the prompt closes, and rateGo is logged after.
        gale::bridge::PlatformBridge::openRateLink();
        close();
        gale::bridge::PlatformBridge::logEvent("rateGo");
        break;
    case kNoTag:
        close();
        break;
    default:
        break;
    }
}

void RateDialog::close() {
    // The prompt leaves the scene before the flow is told it is gone.
    removeFromParentAndCleanup(true);
    if (_flow != nullptr) {
        _flow->ratingPromptGone(*this);
    }
}
