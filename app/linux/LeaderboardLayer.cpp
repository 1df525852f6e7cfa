#include "app/linux/LeaderboardLayer.h"

#include "app/linux/OverRunningScene.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/Touch.h"
#include "scene/text/Label.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace gale;

namespace {

constexpr int kViewZ = 9000; // over every screen of the game, under an advertisement (10000)

// Design units: the window is 800 wide and at least 1066 high in portrait.
constexpr float kMargin = 60.0f;
constexpr float kTitleBelowTop = 100.0f;
constexpr float kSubtitleBelowTop = 165.0f;
constexpr float kHeaderBelowTop = 235.0f;
constexpr float kRulerBelowTop = 265.0f;
constexpr float kRowsBelowTop = 300.0f; // the first row's centre
constexpr float kRowHeight = 56.0f;
constexpr std::size_t kFewestRows = 10; // rows shrink before fewer than these fit
constexpr float kButtonAboveBottom = 130.0f;
constexpr float kRowsAboveBottom = 215.0f; // the last row's lower edge stays above the button
constexpr Size kButtonSize(300.0f, 96.0f);
constexpr float kRankRight = 150.0f;
constexpr float kPlayerLeft = 180.0f;
constexpr float kColumnGap = 30.0f;
constexpr std::size_t kLongestName = 24; // characters; longer names end in "..."

const Color4B kBackground(18, 22, 34, 255);
const Color4B kStripe(255, 255, 255, 16);
const Color4B kRuler(255, 255, 255, 70);
const Color4B kButton(97, 190, 144, 255);
const Color4B kButtonPressed(130, 215, 170, 255);
const Color4B kText(240, 240, 240, 255);
const Color4B kDim(165, 172, 190, 255);
const Color4B kMedals[] = {{255, 204, 64, 255}, {214, 220, 232, 255}, {226, 156, 94, 255}};

Label* addLabel(Node* parent, const std::string& text, float size, const Color4B& color, const Vec2& anchor,
                const Vec2& position) {
    Label* label = Label::createWithSystemFont(text, "", size);
    if (label != nullptr) {
        label->setTextColor(color);
        label->setAnchorPoint(anchor);
        label->setPosition(position);
        parent->addChild(label);
    }
    return label;
}

// The first `count` characters of UTF-8 text, with "..." when some were left out.
std::string shortened(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && characters++ == count) {
            return text.substr(0, i) + "...";
        }
    }
    return text;
}

} // namespace

LeaderboardLayer* LeaderboardLayer::show(const std::string& board, const std::vector<bridge::LeaderboardEntry>& entries,
                                         std::function<void()> finished) {
    return addOverRunningScene<LeaderboardLayer>(kViewZ, [&](LeaderboardLayer& layer) {
        layer._finished = std::move(finished);
        return layer.initWithEntries(board, entries);
    });
}

bool LeaderboardLayer::isShown() {
    const Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return false;
    }
    const auto& children = scene->getChildren();
    return std::any_of(children.begin(), children.end(),
                       [](Node* child) { return dynamic_cast<LeaderboardLayer*>(child) != nullptr; });
}

bool LeaderboardLayer::initWithEntries(const std::string& board, const std::vector<bridge::LeaderboardEntry>& entries) {
    Director* director = Director::getInstance();
    const Size size = director->getWinSize();
    if (!LayerColor::initWithColor(kBackground, size.width, size.height)) {
        return false;
    }
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const float top = origin.y + visible.height;
    const float bottom = origin.y;
    const float left = origin.x;
    const float right = origin.x + visible.width;
    const float centre = origin.x + visible.width / 2;

    addLabel(this, "Leaderboard", 56, kText, Vec2(0.5f, 0.5f), Vec2(centre, top - kTitleBelowTop));
    addLabel(this, board + " \xE2\x80\x94 today", 32, kDim, Vec2(0.5f, 0.5f), Vec2(centre, top - kSubtitleBelowTop));
    if (!entries.empty()) {
        const float y = top - kHeaderBelowTop;
        addLabel(this, "#", 28, kDim, Vec2(1, 0.5f), Vec2(left + kRankRight, y));
        addLabel(this, "Player", 28, kDim, Vec2(0, 0.5f), Vec2(left + kPlayerLeft, y));
        addLabel(this, "Score", 28, kDim, Vec2(1, 0.5f), Vec2(right - kMargin, y));
    }
    if (LayerColor* ruler = LayerColor::create(kRuler, visible.width - 2 * kMargin, 2)) {
        ruler->setPosition(left + kMargin, top - kRulerBelowTop);
        addChild(ruler);
    }
    addRows(entries, top - kRowsBelowTop, bottom + kRowsAboveBottom);

    _closeButton = LayerColor::create(kButton, kButtonSize.width, kButtonSize.height);
    if (_closeButton == nullptr) {
        return false; // a view that cannot be closed is not shown
    }
    _closeButton->setPosition(centre - kButtonSize.width / 2, bottom + kButtonAboveBottom - kButtonSize.height / 2);
    addChild(_closeButton);
    addLabel(_closeButton, "Close", 40, kText, Vec2(0.5f, 0.5f), Vec2(kButtonSize.width / 2, kButtonSize.height / 2));

    // The view takes every touch; a tap that starts and ends on the button closes it.
    if (auto* touches = EventListenerTouchOneByOne::create()) {
        touches->setSwallowTouches(true);
        touches->onTouchBegan = [this](Touch* touch, Event*) {
            if (onCloseButton(touch->getLocation())) {
                _closeButton->setColor(Color3B(kButtonPressed.r, kButtonPressed.g, kButtonPressed.b));
            }
            return true;
        };
        touches->onTouchEnded = [this](Touch* touch, Event*) {
            _closeButton->setColor(Color3B(kButton.r, kButton.g, kButton.b));
            if (onCloseButton(touch->getStartLocation()) && onCloseButton(touch->getLocation())) {
                close();
            }
        };
        touches->onTouchCancelled = [this](Touch*, Event*) {
            _closeButton->setColor(Color3B(kButton.r, kButton.g, kButton.b));
        };
        addEventListenerForNode(touches); // filed once the layer is in a tree
    }
    // The back key closes the view and goes no further: the screen beneath would open its exit dialog.
    if (auto* keys = EventListenerKeyboard::create()) {
        keys->onKeyPressed = [](EventKeyboard::KeyCode key, Event* event) {
            if (key == EventKeyboard::KeyCode::KEY_BACK) {
                event->stopPropagation();
            }
        };
        keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) {
            if (key == EventKeyboard::KeyCode::KEY_BACK) {
                event->stopPropagation();
                close();
            }
        };
        addEventListenerForNode(keys);
    }
    return true;
}

void LeaderboardLayer::addRows(const std::vector<bridge::LeaderboardEntry>& entries, float top, float bottom) {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    const float left = origin.x;
    const float right = origin.x + visible.width;
    if (entries.empty()) {
        addLabel(this, "No scores today", 44, kText, Vec2(0.5f, 0.5f),
                 Vec2(left + visible.width / 2, (top + bottom) / 2 + 30));
        addLabel(this, "Finish a run to set one.", 32, kDim, Vec2(0.5f, 0.5f),
                 Vec2(left + visible.width / 2, (top + bottom) / 2 - 30));
        return;
    }
    // A short window keeps its ten rows by making them lower; a tall one shows more.
    const float space = std::max(0.0f, top + kRowHeight / 2 - bottom);
    const float rowHeight = std::min(kRowHeight, space / kFewestRows);
    const std::size_t fit = rowHeight > 0 ? static_cast<std::size_t>(std::floor(space / rowHeight + 0.001f)) : 0;
    const std::size_t rows = std::min(entries.size(), fit);
    const float textSize = std::round(rowHeight * 0.64f);
    for (std::size_t i = 0; i < rows; ++i) {
        const bridge::LeaderboardEntry& entry = entries[i];
        const float y = top - static_cast<float>(i) * rowHeight;
        if (i % 2 == 0) {
            if (LayerColor* stripe = LayerColor::create(kStripe, visible.width - 2 * kMargin + 20, rowHeight)) {
                stripe->setPosition(left + kMargin - 10, y - rowHeight / 2);
                addChild(stripe);
            }
        }
        const Color4B& color = i < std::size(kMedals) ? kMedals[i] : kText;
        addLabel(this, std::to_string(i + 1) + ".", textSize, color, Vec2(1, 0.5f), Vec2(left + kRankRight, y));
        Label* score = addLabel(this, std::to_string(static_cast<long long>(entry.score)), textSize, color,
                                Vec2(1, 0.5f), Vec2(right - kMargin, y));
        Label* player = addLabel(this, shortened(entry.player, kLongestName), textSize, color, Vec2(0, 0.5f),
                                 Vec2(left + kPlayerLeft, y));
        // A name wider than its column is drawn narrower rather than over the score.
        if (player != nullptr) {
            const float scoreLeft = right - kMargin - (score != nullptr ? score->getContentSize().width : 0.0f);
            const float room = scoreLeft - kColumnGap - (left + kPlayerLeft);
            const float width = player->getContentSize().width;
            if (width > room && room > 0) {
                player->setScaleX(room / width);
            }
        }
    }
}

bool LeaderboardLayer::onCloseButton(const Vec2& location) const {
    return _closeButton->getBoundingBox().containsPoint(convertToNodeSpace(location));
}

void LeaderboardLayer::close() {
    std::function<void()> finished = std::move(_finished);
    _finished = nullptr;
    retain(); // the owner's dismissal takes the view off its scene
    if (finished) {
        finished();
    } else {
        dismiss();
    }
    release();
}

void LeaderboardLayer::dismiss() {
    _finished = nullptr;
    if (!_leaving && getParent() != nullptr) {
        removeFromParentAndCleanup(true);
    }
}

void LeaderboardLayer::cleanup() {
    _leaving = true;
    if (std::function<void()> finished = std::move(_finished)) {
        _finished = nullptr;
        finished();
    }
    LayerColor::cleanup();
    _leaving = false;
}
