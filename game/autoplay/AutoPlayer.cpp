#include "autoplay/AutoPlayer.h"

#include "play/ElectricBall.h"
#include "play/Game.h"
#include "play/GameObject.h"
#include "play/GameObjectManager.h"
#include "tutorial/HelpState.h"
#include "play/Strell.h"
#include "model/TiltModel.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "core/Log.h"
#include "core/Services.h"
#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/Scene.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace gale;

namespace {

enum TouchPhase { kBegin, kEnd };

// Touch identifiers of the player's fingers: one per half and one for buttons.
constexpr std::intptr_t kLeftFinger = 0x4170;
constexpr std::intptr_t kRightFinger = 0x4171;
constexpr std::intptr_t kButtonFinger = 0x4172;

// watch() comes after every other update of the frame: the game's own, which writes a score and shows
// the game over.
constexpr int kWatchPriority = INT_MAX;

float visibleBottom() { return LayoutUtil::visibleTop() - LayoutUtil::visibleHeight(); }

// Where the screens put their buttons (design units, the window's lower left at the origin).
Vec2 playButton() { return {LayoutUtil::kDesignWidth / 2, LayoutUtil::isSmallScreen() ? 390.0f : 496.0f}; }
Vec2 replayButton() { return {LayoutUtil::kDesignWidth / 2, visibleBottom() + (LayoutUtil::isSmallScreen() ? 284.0f : 302.0f)}; }
Vec2 skipButton() { return {LayoutUtil::kDesignWidth / 2 + 330, LayoutUtil::visibleTop() - 80}; }

// True when an electric ball is about to reach the figure's feet.
bool ballAhead(Game& game, const Strell& strell, float dt) {
    GameObjectManager* objects = game.getObjectManager();
    if (objects == nullptr) {
        return false;
    }
    const float foot = strell.getFootPosition().y;
    // Slow frames close the gap in larger steps: the press comes up to a frame and a half earlier, as
    // long as the jump still outlasts the contact.
    const float lead = std::clamp(1.5f * strell.getSpeed() * dt, AutoPlayer::kJumpDistance, AutoPlayer::kEarliestJump);
    for (GameObject* object : objects->getActive()) {
        if (object->getType() != kGameObjectElectricBall || object->isFinished()) {
            continue;
        }
        // The ball comes up from below: the gap closes at the figure's speed.
        const float gap = foot - static_cast<const ElectricBall*>(object)->getContactArea().getMaxY();
        if (gap > 0 && gap < lead) {
            return true;
        }
    }
    return false;
}

} // namespace

AutoPlayer::AutoPlayer(GLView& view, Capture capture) : _view(view), _capture(std::move(capture)) {}

AutoPlayer::~AutoPlayer() { stop(); }

void AutoPlayer::start() {
    if (_scheduled) {
        return;
    }
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    scheduler->schedulePerFrame([this](float) { watch(); }, &_counts, kWatchPriority, false);
    _scheduled = true;
}

void AutoPlayer::stop() {
    if (!_scheduled) {
        return;
    }
    _scheduled = false;
    // The director may already have ended, and its scheduler with it.
    if (Services::isLive("Director")) {
        Director::getInstance()->getScheduler()->unscheduleUpdate(this);
        Director::getInstance()->getScheduler()->unscheduleUpdate(&_counts);
    }
}

bool AutoPlayer::isRunSettled() const {
    if (_phase != Phase::PLAYING || _time < 1.0f) {
        return false;
    }
    // The frame that writes the run's picture, and the one that asks for it, are the player's, not the game's.
    if (_shotFrame >= 0 && _frames - _shotFrame < 2) {
        return false;
    }
    // The live game, as the player's own phase follows it a frame late.
    const Game* game = Game::current();
    const Strell* strell = game != nullptr ? game->getStrell() : nullptr;
    if (game == nullptr || !game->isPlaying() || strell == nullptr) {
        return false;
    }
    const int state = strell->getState();
    return state == Strell::WALKING || state == Strell::RUSHING || state == Strell::JUMPING;
}

AutoPlayer::Phase AutoPlayer::phaseOf(const Game& game) const {
    // A tutorial game first shows the title: its SKIP comes only with the run, and a press at SKIP's
    // place before that lands on the title's settings button.
    const HelpState* help = game.getHelpState();
    if (game.isPlaying()) {
        return help != nullptr && help->getStep() != 0 ? Phase::TUTORIAL : Phase::PLAYING;
    }
    const Strell* strell = game.getStrell();
    return strell != nullptr && strell->getState() != Strell::STOPPED ? Phase::GAME_OVER : Phase::TITLE;
}

void AutoPlayer::watch() {
    const Game* game = Game::current();
    const Strell* strell = game != nullptr ? game->getStrell() : nullptr;
    if (strell == nullptr) {
        return;
    }
    // The game writes a run's score as the figure falls or is electrocuted, and shows its game over
    // when the fall or the shock has played, a second or two later. A tutorial's runs write none.
    const int state = strell->getState();
    const bool lost = state == Strell::ELECTROCUTED || state == Strell::FALLING || state == Strell::GONE;
    switch (phaseOf(*game)) {
    case Phase::PLAYING:
        if (!lost) {
            _runSeen = RunSeen::LIVE;
        } else if (_runSeen == RunSeen::LIVE) {
            _runSeen = RunSeen::LOST;
            ++_counts.scores;
        }
        break;
    case Phase::GAME_OVER:
        if (_runSeen != RunSeen::NONE) {
            if (_runSeen == RunSeen::LIVE) {
                ++_counts.scores; // lost and over between two looks
            }
            ++_counts.gameOvers;
            _counts.electrocuted += state == Strell::ELECTROCUTED ? 1 : 0;
        }
        _runSeen = RunSeen::NONE;
        break;
    default:
        _runSeen = RunSeen::NONE;
        break;
    }
}

std::string AutoPlayer::summary() const {
    std::string text = std::to_string(_runs) + " runs, " + std::to_string(_counts.gameOvers) +
                       " game overs (electrocuted " + std::to_string(_counts.electrocuted) + ", fell " +
                       std::to_string(fell()) + ")";
    const int unwritten = _capture ? _counts.gameOvers - _pictures->written - _pictures->failed : 0;
    if (unwritten == 1) {
        text += ", the last cut short by the run's end before its picture";
    } else if (unwritten > 1) {
        text += ", the last " + std::to_string(unwritten) + " cut short by the run's end before their pictures";
    }
    const int pending = _counts.scores - _counts.gameOvers;
    if (pending > 0) {
        text += " and " + std::to_string(pending) + " more score written, its game over cut short by the run's end";
    }
    if (_pictures->failed > 0) {
        text += ", " + std::to_string(_pictures->failed) + " game-over picture" + (_pictures->failed == 1 ? "" : "s") +
                " not written";
    }
    return text;
}

void AutoPlayer::enter(Phase phase) {
    hold(0);
    if (phase == Phase::PLAYING) {
        ++_runs;
    }
    _phase = phase;
    _time = 0;
    _frames = 0;
    _shotFrame = -1;
    _pressed = false;
    _shot = false;
    _sincePress = 1; // no earlier push counts in a new phase
}

void AutoPlayer::update(float dt) {
    Game* game = Game::current();
    if (game == nullptr) {
        if (_held != 0) {
            hold(0);
        }
        return;
    }
    const Phase phase = phaseOf(*game);
    if (game != _game || phase != _phase) {
        // A new game of the same phase (a replayed run) starts the phase again too.
        _game = game;
        enter(phase);
    }
    _time += dt;
    ++_frames;
    switch (_phase) {
    case Phase::TUTORIAL:
        if (!_pressed && _time >= kSettleTime) {
            tap(skipButton());
            _pressed = true;
        } else if (_pressed && _time >= kSettleTime + kFallbackTime) {
            // No skip button answered: do what it does.
            if (SettingsStore* settings = SettingsStore::getInstance()) {
                settings->setHelpDone();
            }
            if (Scene* scene = Game::createScene()) {
                Director::getInstance()->replaceScene(scene);
            }
            _pressed = false;
            _time = 0;
        }
        break;
    case Phase::TITLE:
        if (_time < kSettleTime || _frames < kTitleFrames) {
            break;
        }
        if (!_titleShot) {
            if (_capture) {
                _capture("title", {});
            }
            _titleShot = true;
            break; // the picture is of this turn's frame: Play waits for the next turn
        }
        if (!_pressed) {
            tap(playButton());
            _pressed = true;
            _time = kSettleTime;
        } else if (_time >= kSettleTime + kFallbackTime) {
            game->startPlay(); // a title without its play button yet
        }
        break;
    case Phase::PLAYING:
        if (!_shot && _time >= kRunShotTime && _runs == 1) {
            if (_capture) {
                _capture("run", {});
                _shotFrame = _frames;
            }
            _shot = true;
        }
        play(*game, dt);
        break;
    case Phase::GAME_OVER:
        if (!_shot && _time >= kSettleTime) {
            // The picture of the game over watch() counted last, once.
            if (_capture && _gameOverShots < _counts.gameOvers) {
                _gameOverShots = _counts.gameOvers;
                _capture("gameover-" + std::to_string(_gameOverShots), [pictures = _pictures](bool written) {
                    ++(written ? pictures->written : pictures->failed);
                });
            }
            _shot = true;
        }
        if (!_pressed && _time >= kSettleTime + kFallbackTime) {
            tap(replayButton());
            _pressed = true;
        } else if (_pressed && _time >= kSettleTime + 2 * kFallbackTime) {
            Game::restart(); // a game-over screen without its replay button yet
            _pressed = false;
            _time = 0;
        }
        break;
    case Phase::NONE:
        break;
    }
}

void AutoPlayer::play(Game& game, float dt) {
    Strell* strell = game.getStrell();
    if (strell == nullptr || game.isPaused()) {
        hold(0);
        return;
    }
    const int state = strell->getState();
    if (state == Strell::WALKING && ballAhead(game, *strell, dt)) {
        hold(kLeft | kRight); // both halves at once: a jump
        return;
    }
    if (_held == (kLeft | kRight)) {
        hold(0); // let the jump's touches go before pushing again
        return;
    }
    _sincePress += dt;
    // A held half pushes until the lean has turned past upright. A new push waits until the last one
    // no longer counts: a touch pushes at least TiltModel::kMinPushTime, and a half pressed while the
    // other still counts pushes the other way.
    const float lean = strell->getTilt().rotation(); // positive: leaning right
    if (_held == kLeft) {
        if (lean <= 0) {
            hold(0);
        }
        return;
    }
    if (_held == kRight) {
        if (lean >= 0) {
            hold(0);
        }
        return;
    }
    if (_sincePress < TiltModel::kMinPushTime + kPushGap) {
        return;
    }
    if (lean > kLeanDeadZone) {
        hold(kLeft);
    } else if (lean < -kLeanDeadZone) {
        hold(kRight);
    }
}

void AutoPlayer::hold(unsigned halves) {
    const Vec2 left(LayoutUtil::kDesignWidth * 0.25f, LayoutUtil::visibleCenter().y);
    const Vec2 right(LayoutUtil::kDesignWidth * 0.75f, LayoutUtil::visibleCenter().y);
    if ((_held & kLeft) && !(halves & kLeft)) {
        touch(kEnd, kLeftFinger, left);
    }
    if ((_held & kRight) && !(halves & kRight)) {
        touch(kEnd, kRightFinger, right);
    }
    const bool newLeft = (halves & kLeft) && !(_held & kLeft);
    const bool newRight = (halves & kRight) && !(_held & kRight);
    if (newLeft || newRight) {
        _sincePress = 0;
    }
    if (newLeft && newRight) {
        // One batch, as two fingers landing together.
        const std::intptr_t ids[] = {kLeftFinger, kRightFinger};
        const float scaleX = _view.getScaleX();
        const float scaleY = _view.getScaleY();
        const Rect& port = _view.getViewPortRect();
        const float height = Director::getInstance()->getWinSize().height;
        const float xs[] = {left.x * scaleX + port.origin.x, right.x * scaleX + port.origin.x};
        const float ys[] = {(height - left.y) * scaleY + port.origin.y, (height - right.y) * scaleY + port.origin.y};
        _view.handleTouchesBegin(2, ids, xs, ys);
    } else if (newLeft) {
        touch(kBegin, kLeftFinger, left);
    } else if (newRight) {
        touch(kBegin, kRightFinger, right);
    }
    _held = halves;
}

void AutoPlayer::tap(const Vec2& design) {
    touch(kBegin, kButtonFinger, design);
    touch(kEnd, kButtonFinger, design);
}

void AutoPlayer::touch(int phase, std::intptr_t id, const Vec2& design) {
    // Design units (origin lower left) to window pixels (origin upper left), through the viewport.
    const float height = Director::getInstance()->getWinSize().height;
    const Rect& port = _view.getViewPortRect();
    const float x = design.x * _view.getScaleX() + port.origin.x;
    const float y = (height - design.y) * _view.getScaleY() + port.origin.y;
    if (phase == kBegin) {
        _view.handleTouchesBegin(1, &id, &x, &y);
    } else {
        _view.handleTouchesEnd(1, &id, &x, &y);
    }
}
