#include "app/linux/LeaderboardLayer.h"

#include "app/linux/OverRunningScene.h"

#include "core/AffineTransform.h"
#include "core/ConvertUTF.h"
#include "platform/linux/GaleEAGLView.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/GLView.h"
#include "scene/Scene.h"
#include "scene/Touch.h"
#include "scene/text/Label.h"
#include "ui/ListView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
constexpr float kListBelowTop = 280.0f;
constexpr float kRowHeight = 56.0f;
constexpr float kButtonAboveBottom = 130.0f;
constexpr float kListAboveBottom = 215.0f; // the list's lower edge stays above the button
constexpr Size kButtonSize(300.0f, 96.0f);
constexpr float kListInset = 10.0f;        // the list reaches this far past the margins
constexpr float kRankRight = 150.0f;       // from the screen's left
constexpr float kPlayerLeft = 180.0f;
constexpr float kColumnGap = 30.0f;
constexpr std::size_t kLongestName = 24; // characters; longer names are cut with "…"
constexpr float kLeastNameRoom = 240.0f; // a long score grows smaller before the name gets less
constexpr float kSmallestText = 24.0f;   // no text is drawn smaller (16 pixels in the narrowest window)
// "…", which ends a name cut short.
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr float kScrollBarGap = 8.0f; // between the list and its scroll bar
constexpr float kScrollBarWidth = 8.0f;
constexpr float kShortestThumb = 40.0f;
constexpr float kWheelRows = 3.0f; // rows one notch of the wheel scrolls
// Rows within this many list heights of the view have their labels; rows past it lose them again.
constexpr float kFillReach = 1.0f;
constexpr float kKeepReach = 3.0f;

const Color4B kBackground(18, 22, 34, 255);
const Color4B kStripe(255, 255, 255, 16);
const Color4B kOwnBand(70, 130, 220, 130);
const Color4B kRuler(255, 255, 255, 70);
const Color4B kTrack(255, 255, 255, 30);
const Color4B kThumb(255, 255, 255, 170);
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

// Where each character of UTF-8 text starts, and the text's end.
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

// The first `count` characters of the text (at `starts`), without the spaces they end in, and "…".
std::string cutAt(const std::string& text, const std::vector<std::size_t>& starts, std::size_t count) {
    std::size_t end = starts[count];
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return text.substr(0, end) + kEllipsis;
}

// The text with each control character and line or paragraph separator as a space, so that a name
// from the file stays on its row's one line.
std::string onOneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int size = decodeUTF8Sequence(bytes + i, bytes + text.size(), code);
        const std::size_t taken = size > 0 ? static_cast<std::size_t>(size) : 1;
        if (size > 0 && isControlOrLineSeparator(code)) {
            out += ' ';
        } else {
            out.append(text, i, taken);
        }
        i += taken;
    }
    return out;
}

// Shows the text in `label`, or, when it is longer than kLongestName characters or wider than `room`,
// as many of its first characters as fit with "…" after them: the label keeps its size.
void fitText(Label& label, const std::string& text, float room) {
    const std::vector<std::size_t> starts = characterStarts(text);
    const std::size_t characters = starts.size() - 1;
    const std::size_t most = std::min(characters, kLongestName);
    label.setString(most == characters ? text : cutAt(text, starts, most));
    if (label.getContentSize().width <= room) {
        return;
    }
    // The most characters that fit: at least none, fewer than `most`.
    std::size_t fits = 0;
    std::size_t over = most;
    while (over - fits > 1) {
        const std::size_t count = (fits + over) / 2;
        label.setString(cutAt(text, starts, count));
        (label.getContentSize().width <= room ? fits : over) = count;
    }
    label.setString(cutAt(text, starts, fits));
}

// The box a node's content occupies on the screen.
Rect worldBox(const Node* node) {
    const Size size = node->getContentSize();
    return RectApplyAffineTransform(Rect(0, 0, size.width, size.height), node->getNodeToWorldAffineTransform());
}

// Boxes that share more than an edge.
bool overlap(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

bool contains(const Rect& outer, const Rect& inner) {
    constexpr float kSlack = 0.5f; // rounding in the transforms
    return inner.getMinX() >= outer.getMinX() - kSlack && inner.getMaxX() <= outer.getMaxX() + kSlack &&
           inner.getMinY() >= outer.getMinY() - kSlack && inner.getMaxY() <= outer.getMaxY() + kSlack;
}

void collectLabels(Node* node, std::vector<Label*>& out) {
    for (Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child)) {
            out.push_back(label);
        }
        collectLabels(child, out);
    }
}

bool isUnder(const Node* node, const Node* ancestor) {
    for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

LeaderboardLayer* LeaderboardLayer::show(const Words& words, const std::vector<bridge::LeaderboardEntry>& entries,
                                         const std::string& localPlayer, std::function<void()> finished) {
    return addOverRunningScene<LeaderboardLayer>(kViewZ, [&](LeaderboardLayer& layer) {
        layer._finished = std::move(finished);
        return layer.initWithEntries(words, entries, localPlayer);
    });
}

LeaderboardLayer* LeaderboardLayer::shown() {
    const Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    for (Node* child : scene->getChildren()) {
        if (auto* view = dynamic_cast<LeaderboardLayer*>(child)) {
            return view;
        }
    }
    return nullptr;
}

bool LeaderboardLayer::initWithEntries(const Words& words, const std::vector<bridge::LeaderboardEntry>& entries,
                                       const std::string& localPlayer) {
    Director* director = Director::getInstance();
    const Size size = director->getWinSize();
    if (!LayerColor::initWithColor(kBackground, size.width, size.height)) {
        return false;
    }
    _entries = entries;
    // The board keeps names mended to UTF-8, so the local player's is compared as it was stored.
    const std::string own = mendedUTF8(localPlayer);
    _ownRow = static_cast<std::size_t>(
        std::find_if(_entries.begin(), _entries.end(),
                     [&](const bridge::LeaderboardEntry& entry) { return entry.player == own; }) -
        _entries.begin());
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const float top = origin.y + visible.height;
    const float bottom = origin.y;
    const float left = origin.x;
    const float right = origin.x + visible.width;
    const float centre = origin.x + visible.width / 2;

    addLabel(this, words.title, 56, kText, Vec2(0.5f, 0.5f), Vec2(centre, top - kTitleBelowTop));
    addLabel(this, words.board + " \xC2\xB7 " + words.scope, 32, kDim, Vec2(0.5f, 0.5f),
             Vec2(centre, top - kSubtitleBelowTop));
    if (!_entries.empty()) {
        const float y = top - kHeaderBelowTop;
        addLabel(this, "#", 28, kDim, Vec2(1, 0.5f), Vec2(left + kRankRight, y));
        addLabel(this, words.player, 28, kDim, Vec2(0, 0.5f), Vec2(left + kPlayerLeft, y));
        addLabel(this, words.score, 28, kDim, Vec2(1, 0.5f), Vec2(right - kMargin, y));
    }
    if (LayerColor* ruler = LayerColor::create(kRuler, visible.width - 2 * kMargin, 2)) {
        ruler->setPosition(left + kMargin, top - kRulerBelowTop);
        addChild(ruler);
    }
    const float listTop = top - kListBelowTop;
    const float listBottom = bottom + kListAboveBottom;
    if (_entries.empty()) {
        addLabel(this, words.noScores, 44, kText, Vec2(0.5f, 0.5f), Vec2(centre, (listTop + listBottom) / 2 + 30));
        addLabel(this, words.noScoresHint, 32, kDim, Vec2(0.5f, 0.5f), Vec2(centre, (listTop + listBottom) / 2 - 30));
    } else {
        addList(listTop, listBottom);
        if (_list == nullptr) {
            return false; // scores that cannot be shown are not shown
        }
    }

    _closeButton = LayerColor::create(kButton, kButtonSize.width, kButtonSize.height);
    if (_closeButton == nullptr) {
        return false; // a view that cannot be closed is not shown
    }
    _closeButton->setPosition(centre - kButtonSize.width / 2, bottom + kButtonAboveBottom - kButtonSize.height / 2);
    addChild(_closeButton);
    addLabel(_closeButton, words.close, 40, kText, Vec2(0.5f, 0.5f),
             Vec2(kButtonSize.width / 2, kButtonSize.height / 2));

    // The view takes every touch the list does not; a tap that starts and ends on the button closes it.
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
    // The wheel scrolls the list by whole rows, wherever the pointer is: the view covers the window.
    if (_list != nullptr) {
        if (auto* wheel = EventListenerCustom::create(kMouseWheelEvent, [this](EventCustom* event) {
                const auto* turn = static_cast<const MouseWheel*>(event->getUserData());
                if (turn != nullptr) {
                    // The wheel takes over from a glide, as a press does: the list rests where it sends it.
                    _list->stopAutoScroll();
                    _list->scrollChildren(0, -turn->lines * kWheelRows * _rowHeight);
                }
            })) {
            addEventListenerForNode(wheel);
        }
    }
    scheduleUpdate();
    return true;
}

void LeaderboardLayer::addList(float top, float bottom) {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    // Whole rows fit the list, so a list at rest at either end, or moved by the wheel, cuts none.
    _rowHeight = kRowHeight;
    const float rows = std::max(1.0f, std::floor((top - bottom) / _rowHeight + 0.001f));
    const Size size(visible.width - 2 * (kMargin - kListInset), rows * _rowHeight);
    ui::ListView* list = ui::ListView::create();
    if (list == nullptr) {
        return;
    }
    list->setAnchorPoint(Vec2::ZERO);
    list->setContentSize(size);
    list->setPosition(Vec2(origin.x + kMargin - kListInset, top - size.height));
    list->setBounceEnabled(false); // a wheel's scroll has no release to spring back at
    _rows.reserve(_entries.size());
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        ui::Widget* row = ui::Widget::create();
        if (row == nullptr) {
            return;
        }
        row->setIgnoreCustomSize(false);
        row->setContentSize(Size(size.width, _rowHeight));
        list->addChild(row);
        _rows.push_back(row);
    }
    addChild(list, 1);
    list->forceDoLayout();
    _list = list;
    addScrollBar();
}

void LeaderboardLayer::onEnter() {
    LayerColor::onEnter(); // the list shows its first row again as it enters
    if (_list != nullptr) {
        if (_ownRow < _rows.size()) {
            showRowWhole(_ownRow);
        }
        fillRows();
    }
}

void LeaderboardLayer::addScrollBar() {
    const Size view = _list->getContentSize();
    const Size inner = _list->getInnerContainerSize();
    if (inner.height <= view.height) {
        return; // every row shows: nothing to hint at
    }
    const Vec2 at = _list->getPosition() + Vec2(view.width + kScrollBarGap, 0);
    if (LayerColor* track = LayerColor::create(kTrack, kScrollBarWidth, view.height)) {
        track->setPosition(at);
        addChild(track, 1);
    }
    const float thumb = std::max(kShortestThumb, view.height * view.height / inner.height);
    _scrollThumb = LayerColor::create(kThumb, kScrollBarWidth, thumb);
    if (_scrollThumb != nullptr) {
        _scrollThumb->setPosition(at);
        addChild(_scrollThumb, 2);
    }
}

void LeaderboardLayer::showRowWhole(std::size_t index) {
    const float view = _list->getContentSize().height;
    const std::size_t shown = static_cast<std::size_t>(std::floor(view / _rowHeight + 0.001f));
    if (index < shown) {
        return; // in view as the list opens
    }
    // The row near the middle, the list at rest on a whole row.
    const std::size_t last = _rows.size() > shown ? _rows.size() - shown : 0;
    const std::size_t first = std::min(index - shown / 2, last);
    _list->scrollChildren(0, static_cast<float>(first) * _rowHeight);
}

void LeaderboardLayer::update(float) {
    if (_list == nullptr) {
        return;
    }
    const float at = _list->getInnerContainer()->getPositionY();
    if (at != _filledAt) { // never equal before the first fill: NaN
        fillRows();
    }
}

void LeaderboardLayer::fillRows() {
    const ui::Layout* inner = _list->getInnerContainer();
    const float view = _list->getContentSize().height;
    const float innerTop = inner->getPositionY() + _list->getInnerContainerSize().height; // in the list's space
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        // The row's edges in the list's space: the view spans 0 to `view`.
        const float rowTop = innerTop - static_cast<float>(i) * _rowHeight;
        const float rowBottom = rowTop - _rowHeight;
        const bool near = rowBottom < view * (1 + kFillReach) && rowTop > -view * kFillReach;
        const bool far = rowBottom > view * (1 + kKeepReach) || rowTop < -view * kKeepReach;
        if (near && _rows[i]->getChildrenCount() == 0) {
            fillRow(i);
        } else if (far && _rows[i]->getChildrenCount() != 0) {
            _rows[i]->removeAllChildren();
        }
    }
    _filledAt = inner->getPositionY();
    if (_scrollThumb != nullptr) {
        // 0 with the first row at the top, 1 with the last at the bottom.
        const float travel = _list->getInnerContainerSize().height - view;
        const float done = std::clamp((inner->getPositionY() + travel) / travel, 0.0f, 1.0f);
        const float thumb = _scrollThumb->getContentSize().height;
        _scrollThumb->setPositionY(_list->getPositionY() + (view - thumb) * (1 - done));
    }
}

void LeaderboardLayer::fillRow(std::size_t index) {
    ui::Widget* row = _rows[index];
    const bridge::LeaderboardEntry& entry = _entries[index];
    const float width = row->getContentSize().width;
    const float left = kMargin - kListInset; // the row's left edge from the screen's left
    const float y = _rowHeight / 2;
    const Color4B* band = index == _ownRow ? &kOwnBand : index % 2 == 0 ? &kStripe : nullptr;
    if (band != nullptr) {
        if (LayerColor* layer = LayerColor::create(*band, width, _rowHeight)) {
            row->addChild(layer);
        }
    }
    const float textSize = std::round(_rowHeight * 0.64f);
    const Color4B& color = index < std::size(kMedals) ? kMedals[index] : kText;
    addLabel(row, std::to_string(index + 1) + ".", textSize, color, Vec2(1, 0.5f), Vec2(kRankRight - left, y));
    // The score whole; smaller (never below a readable size) when it would leave the name too little room.
    const float nameLeft = kPlayerLeft - left;
    const float scoreRight = width - kListInset;
    Label* score = addLabel(row, std::to_string(static_cast<long long>(entry.score)), textSize, color, Vec2(1, 0.5f),
                            Vec2(scoreRight, y));
    float scoreWidth = 0;
    if (score != nullptr) {
        const float room = scoreRight - nameLeft - kColumnGap - kLeastNameRoom;
        scoreWidth = score->getContentSize().width;
        if (scoreWidth > room) {
            score->setSystemFontSize(std::max(kSmallestText, std::floor(textSize * room / scoreWidth)));
            scoreWidth = score->getContentSize().width;
        }
    }
    // The name in what is left, cut with "…" where it does not fit.
    if (Label* player = addLabel(row, "", textSize, color, Vec2(0, 0.5f), Vec2(nameLeft, y))) {
        fitText(*player, onOneLine(entry.player), scoreRight - scoreWidth - kColumnGap - nameLeft);
    }
}

void LeaderboardLayer::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    LayerColor::visit(renderer, parentTransform, parentFlags);
    _drawnAt = isVisible() && _list != nullptr ? _list->getInnerContainer()->getPositionY()
                                               : std::numeric_limits<float>::quiet_NaN();
}

std::pair<std::size_t, std::size_t> LeaderboardLayer::rowsShown() const {
    if (_list == nullptr || std::isnan(_drawnAt)) {
        return {0, 0};
    }
    const float view = _list->getContentSize().height;
    const float innerTop = _drawnAt + _list->getInnerContainerSize().height;
    // A row cut by less than half a pixel is drawn as a whole one.
    const GLView* glview = Director::getInstance()->getOpenGLView();
    const float slack = glview != nullptr && glview->getScaleY() > 0 ? 0.5f / glview->getScaleY() : 0.5f;
    std::pair<std::size_t, std::size_t> shown{0, 0};
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const float rowTop = innerTop - static_cast<float>(i) * _rowHeight;
        if (rowTop <= view + slack && rowTop - _rowHeight >= -slack) {
            shown.first = shown.first == 0 ? i + 1 : shown.first;
            shown.second = i + 1;
        }
    }
    return shown;
}

std::vector<std::string> LeaderboardLayer::layoutFaults() const {
    std::vector<std::string> faults;
    const Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const Rect screen(origin.x, origin.y, visible.width, visible.height);
    const Rect list = _list != nullptr ? worldBox(_list) : Rect();
    const Rect button = _closeButton != nullptr ? worldBox(_closeButton) : Rect();
    auto quoted = [](const Label* label) { return "\"" + label->getString() + "\""; };

    // What shows: the list's labels where the list shows them, and every other label.
    std::vector<Label*> all;
    collectLabels(const_cast<LeaderboardLayer*>(this), all);
    std::vector<std::pair<const Label*, Rect>> shown;
    for (const Label* label : all) {
        const Rect box = worldBox(label);
        if (label->getString().empty() || box.size.width <= 0) {
            continue;
        }
        if (_list != nullptr && isUnder(label, _list)) {
            if (!overlap(box, list)) {
                continue; // scrolled out of the list's view
            }
            if (!contains(list, box)) {
                faults.push_back(quoted(label) + " is cut by the list's edge");
            }
        } else if (_list != nullptr && overlap(box, list)) {
            faults.push_back(quoted(label) + " lies over the list");
        }
        if (!contains(screen, box)) {
            faults.push_back(quoted(label) + " runs off the screen");
        }
        // Its drawn size against its own: a text drawn narrower than high, or too small to read.
        const Size own = label->getContentSize();
        const float scaleX = own.width > 0 ? box.size.width / own.width : 1.0f;
        const float scaleY = own.height > 0 ? box.size.height / own.height : 1.0f;
        if (std::fabs(scaleX - scaleY) > 0.01f * scaleY) {
            faults.push_back(quoted(label) + " is squeezed");
        }
        if (label->getSystemFontSize() * scaleY < kSmallestText - 0.01f) {
            faults.push_back(quoted(label) + " is too small to read");
        }
        if (_closeButton != nullptr && isUnder(label, _closeButton) && !contains(button, box)) {
            faults.push_back(quoted(label) + " runs off the Close button");
        } else if (_closeButton != nullptr && !isUnder(label, _closeButton) && overlap(box, button)) {
            faults.push_back(quoted(label) + " lies over the Close button");
        }
        shown.emplace_back(label, box);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (overlap(shown[i].second, shown[j].second)) {
                faults.push_back(quoted(shown[i].first) + " overlaps " + quoted(shown[j].first));
            }
        }
    }
    if (_list != nullptr && _closeButton != nullptr && overlap(list, button)) {
        faults.push_back("the list lies over the Close button");
    }
    if (_list != nullptr && !contains(screen, list)) {
        faults.push_back("the list runs off the screen");
    }
    if (_closeButton != nullptr && !contains(screen, button)) {
        faults.push_back("the Close button runs off the screen");
    }
    return faults;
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
