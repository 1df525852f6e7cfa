/*
 * Reads a text script into Actions, then replays them one frame-loop turn at a time. update
 * compares each pending action's frame with the turns counted since the last met await, and
 * performs the due ones: it builds SDL events and pushes them onto SDL's queue, or, for an await,
 * checks the live state line for its screen. A drag lasts over several turns in _drag, and
 * stepDrag moves it on at the start of each update. Shots are shared records that the capture's
 * callback marks written or failed. Once the run ends, failure reads _next, _timedOut, _shots and
 * _drag to say what was never done.
 */
#include "app/linux/ScriptedInput.h"

#include "app/linux/LeaderboardLayer.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/SettingLayer.h"
#include "play/Game.h"
#include "tutorial/HelpState.h"
#include "play/Strell.h"

#include "core/Log.h"
#include "platform/linux/SDLFunctions.h"
#include "scene/Director.h"
#include "scene/GLView.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace gale;

namespace {

// Any other name gives SDLK_UNKNOWN, and parse refuses a key line that names it.
SDL_Keycode keyNamed(const std::string& name) {
    if (name == "left") return SDLK_LEFT;
    if (name == "right") return SDLK_RIGHT;
    if (name == "a") return SDLK_a;
    if (name == "d") return SDLK_d;
    if (name == "space") return SDLK_SPACE;
    if (name == "escape") return SDLK_ESCAPE;
    return SDLK_UNKNOWN;
}

// A whole word that reads as a finite number.
bool readNumber(const std::string& word, float& out) {
    // A word like "1.5x" stops short of its end and is refused; "inf" or "nan" may read but fail
    // the finiteness test.
    const auto [end, failed] = std::from_chars(word.data(), word.data() + word.size(), out);
    return failed == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// The numbers of a line after its verb: at least `fewest`, at most `most`, each whole and finite.
bool readNumbers(std::istringstream& words, std::size_t fewest, std::size_t most, std::vector<float>& out) {
    std::string word;
    while (words >> word) {
        float value = 0;
        // A number past `most` fails the line rather than being dropped, e.g. "wheel 3 4" fails at
        // the 4 because out already holds its one number.
        if (out.size() == most || !readNumber(word, value)) {
            return false;
        }
        out.push_back(value);
    }
    // Too few also fails, e.g. "tap 10" holds one number of the two a tap needs.
    return out.size() >= fewest;
}

// While the leaderboard view is up, the ranks of the rows its last drawn frame showed whole and how
// many there are: " rows=28-43/43".
std::string leaderboardRows() {
    const LeaderboardLayer* view = LeaderboardLayer::shown();
    if (view == nullptr) {
        // Nothing is added to the state line while no leaderboard view is shown.
        return {};
    }
    const auto [first, last] = view->rowsShown();
    return " rows=" + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(view->rowCount());
}

} // namespace

bool ScriptedInput::parse(const std::string& text, std::vector<Action>& out, std::string& error) {
    // On a false return, out keeps the actions read before the bad line.
    out.clear();
    std::istringstream lines(text);
    std::string line;
    // Blank and '#' lines are counted too, so the line numbers in errors and in Action::line match
    // the script's own.
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string frame;
        Action action;
        action.line = number;
        // A blank line yields no first word; when a word was read, it is not empty, so frame[0]
        // exists.
        if (!(words >> frame) || frame[0] == '#') {
            continue;
        }
        // A line holding only a frame leaves the verb empty; it then fails in the final else.
        words >> action.verb;
        const auto [end, failed] = std::from_chars(frame.data(), frame.data() + frame.size(), action.frame);
        // The frame must be a whole word that is a non-negative integer: "12a" and "-1" both fail.
        bool ok = failed == std::errc() && end == frame.data() + frame.size() && action.frame >= 0;
        if (action.verb != "drag" && action.verb != "wheel" && action.verb != "tap") {
            // drag, wheel and tap read their numbers below instead, so their words never land in
            // arg1 or arg2.
            words >> action.arg1 >> action.arg2; // any further words are not read
        }
        if (action.verb == "drag") {
            // From, to, and the turns it takes: a whole number from 1 to kAwaitTurns.
            ok = ok && readNumbers(words, 4, 5, action.numbers);
            // "0 drag 10 10 90 90 4" gives 4 turns; with no fifth number a drag takes 1.
            const float turns = ok && action.numbers.size() == 5 ? action.numbers[4] : 1.0f;
            // 0, 2.5 and 1801 all fail: turns must be whole and within 1 to 1800.
            ok = ok && turns >= 1 && turns <= static_cast<float>(kAwaitTurns) && turns == std::floor(turns);
        } else if (action.verb == "wheel") {
            ok = ok && readNumbers(words, 1, 1, action.numbers) && action.numbers[0] != 0;
        } else if (action.verb == "key") {
            ok = ok && keyNamed(action.arg1) != SDLK_UNKNOWN && (action.arg2 == "down" || action.arg2 == "up");
        } else if (action.verb == "tap") {
            ok = ok && readNumbers(words, 2, 2, action.numbers);
        } else if (action.verb == "shot") {
            // The name becomes _out + "/" + NAME + ".png", so no slash and no leading dot keeps it
            // a single, non-hidden file name that is never "..".
            ok = ok && !action.arg1.empty() && action.arg1.find('/') == std::string::npos && action.arg1[0] != '.';
        } else if (action.verb == "await") {
            ok = ok && (action.arg1 == "title" || action.arg1 == "run" || action.arg1 == "gameover" ||
                        action.arg1 == "tutorial");
        } else {
            // These verbs check no further words; any they have sit unchecked in arg1 and arg2.
            ok = ok && (action.verb == "minimise" || action.verb == "restore" || action.verb == "focus" ||
                        action.verb == "close" || action.verb == "state");
        }
        // Frames count from the last await, so they must not go back within a stretch.
        const bool afterAwait = !out.empty() && out.back().verb == "await";
        // "10 tap" then "5 tap" fails, but "5 await run" then "0 tap" is fine, because the count
        // restarts once the await is met.
        ok = ok && (out.empty() || afterAwait || action.frame >= out.back().frame);
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + escapeLogText(line); // shown on one line
            return false;
        }
        out.push_back(std::move(action));
    }
    return true;
}

bool ScriptedInput::needsWindow(const Action& action) {
    return action.verb != "shot" && action.verb != "state" && action.verb != "await";
}

std::string ScriptedInput::headlessRefusal(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        if (needsWindow(action)) {
            // The verb read, so it is one of the script's words: no control characters to escape.
            return "line " + std::to_string(action.line) + ": \"" + action.verb +
                   "\" needs a window; this run is headless";
        }
    }
    return {};
}

ScriptedInput::ScriptedInput(std::vector<Action> actions, SDL_Window* window, std::string out, Capture capture,
                             std::function<bool()> inBackground)
    : _actions(std::move(actions)), _window(window), _out(std::move(out)), _capture(std::move(capture)),
      _inBackground(std::move(inBackground)) {}

ScriptedInput::~ScriptedInput() = default;

// The drag moves first, so a drag begun on an earlier turn advances before this turn's actions
// run.
void ScriptedInput::update() {
    if (_drag) {
        stepDrag(); // a drag begun at an earlier turn
    }
    // Once an await is met at turn 50, _base is 50, so a later "3 tap" runs at turn 53; a frame-0
    // line just after the await runs in the same turn.
    while (!_timedOut && _next < _actions.size() && _actions[_next].frame <= _frame - _base) {
        const Action& action = _actions[_next];
        if (action.verb == "await") {
            _awaitState = stateLine(inBackground());
            // The prefix test with its trailing space matches the whole screen word at the start
            // of the state line.
            if (_awaitState.rfind("screen=" + action.arg1 + " ", 0) != 0) {
                // An await at frame 10 of a stretch based at turn 0 gives up at turn 1810.
                if (_frame - _base - action.frame >= kAwaitTurns) {
                    // A screen that never comes would otherwise hold the run to its end (or for ever).
                    _timedOut = true;
                    Director::getInstance()->end();
                }
                // _next stays on the await, which is how awaitFailure finds it after the run.
                break; // not there yet: the next turn looks again
            }
            _base = _frame;
        } else {
            perform(action);
        }
        ++_next;
    }
    // Turns are counted whether or not the turn had anything to do or drew anything.
    ++_frame;
}

std::string ScriptedInput::failure() const {
    std::string why = awaitFailure();
    // An await stopped the script: the lines after it are not named.
    const bool stopped = !why.empty();
    for (const std::shared_ptr<Shot>& shot : _shots) {
        if (shot->state == Shot::State::WRITTEN) {
            continue;
        }
        why += why.empty() ? "" : "; ";
        why += "shot " + escapeLogText(shot->name) + " (line " + std::to_string(shot->line) + "): ";
        // A shot still WAITING had no frame drawn after it, and this includes every shot taken
        // while no capture was given.
        why += shot->state == Shot::State::FAILED ? "its picture could not be written" : "no frame was drawn after it";
    }
    // The mouse is still down: whatever the drag was to do on its release was never done.
    if (_drag) {
        why += why.empty() ? "" : "; ";
        why += "drag (line " + std::to_string(_drag->line) + "): the run ended before its release";
    }
    // The run ended before this line's turn: neither it nor any line after it was done.
    if (!stopped && _next < _actions.size()) {
        const Action& action = _actions[_next];
        why += why.empty() ? "" : "; ";
        why += action.verb;
        for (const std::string* word : {&action.arg1, &action.arg2}) {
            why += word->empty() ? "" : " " + escapeLogText(*word);
        }
        why += " (line " + std::to_string(action.line) + "): the run ended before its turn";
    }
    return why;
}

// update raises _frame at its end, so after turns 0 to 9 _frame is 10 and the last turn updated is
// 9.
bool ScriptedInput::turnCame(const Action& action) const {
    return action.frame <= _frame - 1 - _base; // the last turn updated is _frame - 1
}

std::string ScriptedInput::awaitFailure() const {
    // Only an await whose turn came is reported here; one whose turn never came is left to
    // failure's last part.
    if (_next >= _actions.size() || _actions[_next].verb != "await" || !turnCame(_actions[_next])) {
        return {};
    }
    const std::string& screen = _actions[_next].arg1;
    const std::string how = _timedOut ? "not there after " + std::to_string(kAwaitTurns) + " turns"
                                      : "not there when the run ended";
    return "await " + screen + " at turn " + std::to_string(_frame) + ": " + how + " (" + _awaitState + ")";
}

// Screens are tried in order: tutorial while the help state's step is not 0, then run while
// playing, then gameover while a Strell exists and is not stopped, else title; with no game it is
// "none".
std::string ScriptedInput::stateLine(bool inBackground) {
    Game* game = Game::current();
    std::string screen = "none";
    if (game != nullptr) {
        const HelpState* help = game->getHelpState();
        const Strell* strell = game->getStrell();
        if (help != nullptr && help->getStep() != 0) {
            screen = "tutorial";
        } else if (game->isPlaying()) {
            screen = "run";
        } else {
            screen = strell != nullptr && strell->getState() != Strell::STOPPED ? "gameover" : "title";
        }
    }
    const int playing = game != nullptr && game->isPlaying() ? 1 : 0;
    const int paused = game != nullptr && game->isPaused() ? 1 : 0;
    return "screen=" + screen + " playing=" + std::to_string(playing) + " paused=" + std::to_string(paused) +
           " settings=" + std::to_string(SettingLayer::isShown() ? 1 : 0) +
           " exit=" + std::to_string(ExitDialog::isShown() ? 1 : 0) +
           " leaderboard=" + std::to_string(LeaderboardLayer::isShown() ? 1 : 0) + leaderboardRows() +
           " background=" + std::to_string(inBackground ? 1 : 0);
}

void ScriptedInput::perform(const Action& action) {
    // Only a window's run reads SDL's queue: without a window the events are not pushed (the program
    // runs no such line headless; a test's script may).
    const SDLFunctions* sdl = _window != nullptr ? sdlFunctions() : nullptr; // loaded: it made the window
    // event.type stays 0 for tap, drag, shot and state, which push their own events or none, so
    // the final push sends only key, window, wheel and close events.
    SDL_Event event{};
    // Without a window the id stays 0 and nothing is pushed.
    const Uint32 windowId = sdl != nullptr ? sdl->getWindowID(_window) : 0;
    if (action.verb == "key") {
        event.type = action.arg2 == "down" ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = action.arg2 == "down" ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = keyNamed(action.arg1);
        event.key.keysym.scancode =
            sdl != nullptr ? sdl->getScancodeFromKey(event.key.keysym.sym) : SDL_SCANCODE_UNKNOWN;
    } else if (action.verb == "minimise" || action.verb == "restore" || action.verb == "focus") {
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = action.verb == "minimise"  ? SDL_WINDOWEVENT_MINIMIZED
                             : action.verb == "restore" ? SDL_WINDOWEVENT_RESTORED
                                                        : SDL_WINDOWEVENT_FOCUS_GAINED;
    } else if (action.verb == "tap") {
        // The press and the release both come in the same turn, at the same point.
        pushMouse(SDL_MOUSEBUTTONDOWN, action.numbers[0], action.numbers[1]);
        pushMouse(SDL_MOUSEBUTTONUP, action.numbers[0], action.numbers[1]);
    } else if (action.verb == "drag") {
        if (_drag) {
            // Setting the step to turns - 1 makes stepDrag move straight to the end and release:
            // with 4 turns at step 1, the step becomes 3, then 4, so t is 1.
            _drag->step = _drag->turns - 1; // one drag at a time: the one under way ends first
            stepDrag();
        }
        const std::vector<float>& n = action.numbers;
        // The step starts at 0 and the line is kept so that failure can name a drag still held.
        _drag = Drag{n[0], n[1], n[2], n[3], n.size() > 4 ? static_cast<int>(n[4]) : 1, 0, action.line};
        pushMouse(SDL_MOUSEBUTTONDOWN, n[0], n[1]);
        // The first step comes in the press's turn, so a drag over TURNS turns releases at its
        // turn + TURNS - 1, and a one-turn drag presses, moves and releases all at once.
        stepDrag();
    } else if (action.verb == "wheel") {
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.which = 0;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.preciseY = action.numbers[0];
        // preciseY keeps the fraction, while y is rounded half away from zero, e.g. 1.5 becomes 2
        // and -1.5 becomes -2.
        event.wheel.y = static_cast<Sint32>(std::lround(action.numbers[0]));
    } else if (action.verb == "close") {
        event.type = SDL_QUIT;
    } else if (action.verb == "shot") {
        // The record is shared because the capture's callback may run after this object is gone.
        auto shot = std::make_shared<Shot>(Shot{action.arg1, action.line, Shot::State::WAITING});
        _shots.push_back(shot);
        if (_capture) {
            _capture(_out + "/" + action.arg1 + ".png", [shot](bool written) {
                shot->state = written ? Shot::State::WRITTEN : Shot::State::FAILED;
            });
        }
    } else if (action.verb == "state") {
        // _frame is a long, so %ld is used; the flush keeps the line in order with other output
        // when stdout is piped.
        std::printf("script: frame %ld: %s\n", _frame, stateLine(inBackground()).c_str());
        std::fflush(stdout);
    }
    if (event.type != 0 && sdl != nullptr) {
        sdl->pushEvent(&event); // a key, wheel or window event
    }
}

void ScriptedInput::stepDrag() {
    Drag& drag = *_drag;
    ++drag.step;
    // A drag from (0,0) to (100,40) over 4 turns moves to (25,10) at step 1 and to (100,40) at
    // step 4, where it is released.
    const float t = static_cast<float>(drag.step) / static_cast<float>(drag.turns);
    const float x = drag.x1 + (drag.x2 - drag.x1) * t;
    const float y = drag.y1 + (drag.y2 - drag.y1) * t;
    pushMouse(SDL_MOUSEMOTION, x, y);
    if (drag.step >= drag.turns) {
        pushMouse(SDL_MOUSEBUTTONUP, x, y);
        // Once reset, update stops stepping it and failure no longer reports it.
        _drag.reset();
    }
}

void ScriptedInput::pushMouse(std::uint32_t type, float designX, float designY) {
    if (_window == nullptr) {
        // Headless, nothing is pushed, but stepDrag still counts the drag's steps up to its
        // release.
        return;
    }
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (glview == nullptr) {
        return;
    }
    const SDLFunctions* sdl = sdlFunctions(); // loaded: it made the window
    // Design units (origin lower left) to the window's points (origin upper left).
    int pointsW = 0;
    int pointsH = 0;
    int pixelsW = 0;
    int pixelsH = 0;
    sdl->getWindowSize(_window, &pointsW, &pointsH);
    sdl->glGetDrawableSize(_window, &pixelsW, &pixelsH);
    // A window 800 points wide with a drawable 1600 pixels wide gives 0.5; a zero drawable width
    // falls back to 1.
    const float pointsPerPixel = pixelsW > 0 ? static_cast<float>(pointsW) / pixelsW : 1.0f;
    const Rect& port = glview->getViewPortRect();
    const float height = Director::getInstance()->getWinSize().height;
    const int x = static_cast<int>((designX * glview->getScaleX() + port.origin.x) * pointsPerPixel);
    // Design y grows upward and window y grows downward, so the point is flipped against the
    // design height before it is scaled and offset by the viewport.
    const int y = static_cast<int>(((height - designY) * glview->getScaleY() + port.origin.y) * pointsPerPixel);
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = sdl->getWindowID(_window);
        event.motion.which = 0;
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = sdl->getWindowID(_window);
        event.button.which = 0;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    sdl->pushEvent(&event);
}
