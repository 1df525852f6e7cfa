// AutoPlayer - a built-in player for runs without a person: it presses the screen through the GL view
// as a finger would. It presses Play on the title, skips the tutorial, holds the half of the screen
// against the figure's lean, presses both halves just before an electric ball (boxes are left to
// chance), and replays after each game over. It asks for a screenshot of the title, of a run and of
// each game over. It counts the scores the game wrote and its game overs after each frame's update, as
// the game left them, so that a run's end between a score, its game over and its picture is named in
// the summary. Reads the live game; never the platform. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gale {
class GLView;
struct Vec2;
} // namespace gale

class Game;

class AutoPlayer {
public:
    /// Told whether a picture was written, once the frame that takes it has tried; never called when
    /// no frame comes for it (the run's end).
    using CaptureDone = std::function<void(bool written)>;
    /// Asked to write the next frame as a picture named "title", "run" or "gameover-N", then to call
    /// `done`, if ever, with the outcome.
    using Capture = std::function<void(const std::string& name, CaptureDone done)>;

    // Seconds the player waits on a screen before pressing, and after a press that changed nothing
    // before doing what the button does (a screen without its buttons yet).
    static constexpr float kSettleTime = 1.0f;
    static constexpr float kFallbackTime = 1.5f;
    /// Frames the title is drawn, beyond kSettleTime, before its picture and the press on Play: a slow
    /// machine's long frames do not cut the title short (a short run pictures the title).
    static constexpr int kTitleFrames = 90;
    /// Seconds into a run before its picture is taken.
    static constexpr float kRunShotTime = 3.0f;
    /// Degrees of lean from which the half against it is held.
    static constexpr float kLeanDeadZone = 4.0f;
    /// Seconds between the end of one push and the next press, beyond the shortest push.
    static constexpr float kPushGap = 0.05f;
    /// Design units between the foot and the top of an electric ball's contact area at which the ball
    /// is jumped. A jump lasts as long as the figure walks 135 units and the contact area is 56 high:
    /// pressed 40 units ahead, the jump spans the contact with about 40 units to spare on either side.
    static constexpr float kJumpDistance = 40.0f;
    /// The largest such gap (the earliest press) at which a jump still lasts until the ball has passed.
    static constexpr float kEarliestJump = 75.0f;

    /// `view` is borrowed and outlives the player; `capture` may be empty.
    AutoPlayer(gale::GLView& view, Capture capture);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    /// Steps with the director's frames until stop() or the player's end.
    void start();
    void stop();
    /// One decision; `dt` in seconds.
    void update(float dt);

    /// In a run, past its first second, and not yet lost (the run's steady part: its game over begins
    /// when the figure falls or is electrocuted).
    bool isRunSettled() const;
    /// The game-over screens of runs the player saw.
    int gameOvers() const { return _counts.gameOvers; }
    /// Game overs by their cause: the figure electrocuted by a ball, or fallen (tilt or box).
    int electrocuted() const { return _counts.electrocuted; }
    int fell() const { return _counts.gameOvers - _counts.electrocuted; }
    int runsStarted() const { return _runs; }
    /// The scores the game wrote: one for each run lost (the figure fallen or electrocuted), a second or
    /// so before its game over.
    int scores() const { return _counts.scores; }
    /// Game-over pictures written, and those that could not be written.
    int gameOverPictures() const { return _pictures->written; }
    int gameOverPicturesFailed() const { return _pictures->failed; }
    /// What the counts mean as the run stands: "3 runs, 3 game overs (electrocuted 1, fell 2)", then
    /// what the run's end would cut short: ", the last cut short by the run's end before its picture"
    /// (a game over whose picture was not written yet), " and 1 more score written, its game over cut
    /// short by the run's end" (a run lost, not yet over), and ", 1 game-over picture not written"
    /// (a write that failed).
    std::string summary() const;

private:
    enum class Phase { NONE, TUTORIAL, TITLE, PLAYING, GAME_OVER };
    enum Half : unsigned { kLeft = 1, kRight = 2 };

    Phase phaseOf(const Game& game) const;
    /// Counts a score or a game over the frame's update brought.
    void watch();
    void enter(Phase phase);
    void play(Game& game, float dt);
    /// Holds exactly the halves in `halves`; both together begin in one batch.
    void hold(unsigned halves);
    void tap(const gale::Vec2& design);
    void touch(int phase, std::intptr_t id, const gale::Vec2& design);

    gale::GLView& _view;
    Capture _capture;
    const Game* _game = nullptr; // the game last seen, compared only (never dereferenced)
    Phase _phase = Phase::NONE;
    float _time = 0;     // seconds in the phase
    int _frames = 0;     // frames in the phase
    bool _pressed = false; // the phase's button was pressed
    bool _shot = false;    // the phase's picture was asked for
    int _shotFrame = -1;   // the phase frame in which the run's picture was asked for
    unsigned _held = 0;    // the halves held now
    float _sincePress = 0; // seconds since a half was last pressed
    // What watch() counted; its address keys watch() in the scheduler, the player's own keys update().
    struct Counts {
        int scores = 0;
        int gameOvers = 0;
        int electrocuted = 0;
    } _counts;
    // What watch() saw of the run last: none (no run), in play (its score not yet written), or lost
    // (the score written, not yet the game over).
    enum class RunSeen { NONE, LIVE, LOST } _runSeen = RunSeen::NONE;
    struct Pictures {
        int written = 0;
        int failed = 0;
    };
    std::shared_ptr<Pictures> _pictures = std::make_shared<Pictures>(); // shared with the captures' callbacks
    int _gameOverShots = 0; // game overs whose picture was asked for
    int _runs = 0;
    bool _titleShot = false;
    bool _scheduled = false;
};
