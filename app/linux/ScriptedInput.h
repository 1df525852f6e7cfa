// ScriptedInput - replays a script of desktop input into a windowed run, turn by turn of the frame
// loop (frames go on being counted while a minimised run draws none), through SDL's own event queue,
// so the keys and window events take the path a person's do. Headless, only shot, state and await
// can run: the program refuses a headless run of a script holding any other line before its launch
// (headlessRefusal). One line per action:
//   FRAME key left|right|a|d|space|escape down|up
//   FRAME tap X Y          (a mouse click at design point X, Y)
//   FRAME drag X1 Y1 X2 Y2 [TURNS]
//                          (the mouse pressed at design point X1, Y1, moved in a line to X2, Y2 over
//                          TURNS turns, 1 by default, and released there at the drag's turn + TURNS - 1;
//                          a drag still held when the run ends fails the script naming its line)
//   FRAME wheel LINES      (the mouse wheel turned by LINES notches, not 0; positive scrolls up)
//   FRAME minimise | restore | focus | close
//   FRAME shot NAME        (the next frame drawn as OUT/NAME.png; while minimised, the first frame
//                          after the restore, which every shot asked meanwhile gets; a shot that
//                          cannot be written, or that no frame is drawn after before the run ends,
//                          fails the script naming its line)
//   FRAME state            (prints "script: frame F: screen=S playing=P paused=P settings=S exit=E
//                          leaderboard=L" on one line; while the leaderboard view is up, then
//                          " rows=F-L/N": the ranks of the rows its last drawn frame showed whole,
//                          of N; last " background=B": 1 while the window is minimised or hidden)
//   FRAME await SCREEN     (waits until the screen is title, run, gameover or tutorial; one that has
//                          not come within kAwaitTurns turns, or by the end of the run, fails the script)
// Frames count turns from the start (turn 0), or from the last await once it was met; within a
// stretch they do not go back. A line whose turn comes after the run's last is never done: it fails
// the script naming its line.
// Blank lines and lines starting with '#' are skipped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

class ScriptedInput {
public:
    struct Action {
        long frame = 0;
        int line = 0; // in the script, from 1
        std::string verb;
        std::string arg1;
        std::string arg2;
        std::vector<float> numbers; // a tap's, drag's or wheel's numbers, in the line's order
    };

    /// Reads a script; false with a message naming the line when a line does not read.
    static bool parse(const std::string& text, std::vector<Action>& out, std::string& error);
    /// True for an action that goes through a window's event queue: a key, a tap, a drag, the wheel
    /// or a window event (shot, state and await run headless too).
    static bool needsWindow(const Action& action);
    /// Why a headless run cannot play the script: its first line that needs a window, named
    /// ("line 3: \"tap\" needs a window; this run is headless"); empty when there is none.
    static std::string headlessRefusal(const std::vector<Action>& actions);

    /// Told whether a shot's picture was written; may be called after the script has gone.
    using ShotDone = std::function<void(bool written)>;
    /// Writes the next frame drawn to a path, then calls the ShotDone (or never, when no frame comes).
    using Capture = std::function<void(const std::string& path, ShotDone done)>;

    /// `window` is borrowed; `inBackground` says whether the program is in the background (empty: never).
    /// Without a window (a test's), the lines that need one push nothing; a drag is still followed
    /// turn by turn to its release.
    ScriptedInput(std::vector<Action> actions, SDL_Window* window, std::string out, Capture capture,
                  std::function<bool()> inBackground = {});
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    /// Turns an await waits for its screen before the script fails and the run ends.
    static constexpr long kAwaitTurns = 1800;

    /// One turn of the frame loop: performs the actions due at this turn.
    void update();
    /// Asked once the run has ended: empty when the script held; else why it failed, each reason
    /// after the last: an await that timed out, or one still waiting (the run ended before its screen
    /// came); then each shot whose picture could not be written or never came (no frame was drawn
    /// after it), naming its line; then a drag still held (the run ended before its release), naming
    /// its line; then, when no await stopped the script, the first line whose turn the run ended before.
    std::string failure() const;
    /// The state line of the live game, and whether the program is in the background.
    static std::string stateLine(bool inBackground);

private:
    bool inBackground() const { return _inBackground && _inBackground(); }
    // A drag under way: the mouse is held and moves one step a turn.
    struct Drag {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // design units
        int turns = 1;
        int step = 0; // steps moved so far
        int line = 0; // in the script
    };

    // A shot asked for. Shared with the capture's callback, which the view may hold (or call) after
    // the script has gone.
    struct Shot {
        enum class State { WAITING, WRITTEN, FAILED };
        std::string name;
        int line = 0;
        State state = State::WAITING;
    };

    void perform(const Action& action);
    /// Why a pending await failed; empty when none did.
    std::string awaitFailure() const;
    /// True when the action's turn was among the turns updated so far.
    bool turnCame(const Action& action) const;
    /// Moves a drag under way one step, releasing it at its last.
    void stepDrag();
    /// Pushes a mouse button or motion event at a design point.
    void pushMouse(std::uint32_t type, float x, float y);

    std::vector<Action> _actions;
    std::size_t _next = 0;
    long _frame = 0;
    long _base = 0; // the turn at which the last await was met
    bool _timedOut = false;
    std::string _awaitState; // the state line last seen by a pending await
    SDL_Window* _window;
    std::string _out;
    Capture _capture; // may be empty: no shot is ever written
    std::function<bool()> _inBackground; // may be empty: never in the background
    std::optional<Drag> _drag;
    std::vector<std::shared_ptr<Shot>> _shots; // in the order asked
};
