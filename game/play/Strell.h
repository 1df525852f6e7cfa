// Strell - the figure carrying the pole on the rope: the run's distance (the score), the forward and
// entry-drop speeds everything else scrolls by, and the lean (the node's rotation, positive leaning
// right) kept by a TiltModel. It turns touches into pushes and jumps, takes gusts, shocks and knocks,
// runs the rush and says when the run is over. Drawn as the character's skeleton. It reaches its game
// only through the callbacks of the StrellHost it is handed.
#pragma once

#include "model/TiltModel.h"

#include "core/Geometry.h"
#include "scene/Node.h"

#include <functional>
#include <string>

namespace gale {
class Touch;
}
namespace skel {
class SkeletonAnimation;
}
class GameRandom;

/// What the figure reports to, and asks of, the game that plays it: the game binds each to itself,
/// so the figure never names it. An unbound report does nothing; an unbound question answers 0 (null).
struct StrellHost {
    /// The run is over (the fall has shrunk to half, or the shock has played out).
    std::function<void()> onGameOver;
    /// A rush began: the rope objects turn harmless.
    std::function<void()> onRushStarted;
    /// The rush time is over.
    std::function<void()> onRushEnded;
    /// The tutorial step being played; 0 outside the tutorial.
    std::function<int()> getHelpStep;
    /// The best distance (metres) and its raise.
    std::function<int()> getBest;
    std::function<void(int metres)> setBestIfHigher;
    std::function<void(int metres)> reportScore;
    std::function<void(int soundId)> playEffect;
    /// The layer the shock's white flash covers (the game layer).
    std::function<gale::Node*()> getFlashLayer;
};

/// What a figure is made from.
struct StrellSetup {
    std::string skeletonFile; // the character's skeleton JSON
    std::string atlasFile;
    int themeId = 0;              // the character with id 7 plays "with_hat"
    gale::Rect visible;           // the visible area, design units
    StrellHost host;              // its callbacks' targets outlive the figure
    GameRandom* random = nullptr; // not owned; outlives the figure
};

class Strell : public gale::Node {
public:
    // The figure's states; the game may be paused only up to JUMPING.
    static constexpr int STOPPED = 0;
    static constexpr int WALKING = 1;
    static constexpr int RUSHING = 2;
    static constexpr int JUMPING = 3;
    static constexpr int ELECTROCUTED = 4;
    static constexpr int FALLING = 5;
    static constexpr int GONE = 6;

    static constexpr float kWalkSpeed = 150; // px/s
    static constexpr float kDropSpeed = 50;  // px/s of the entry drop
    static constexpr float kRushFactor = 4;
    static constexpr float kRushTime = 3.0f;      // s
    static constexpr float kFallSpeed = 80;       // px/s of the fall drift
    static constexpr float kShrinkRate = 0.3f;    // scale per second while falling
    static constexpr float kJumpFallback = 0.6f;  // s, when the skeleton has no "jump"
    static constexpr float kShockFallback = 1.0f; // s, when the skeleton has no "elec"

    /// An autoreleased figure at (visible centre x, visible top - 340), or null when the node cannot be
    /// made. A skeleton that does not load leaves the figure without a picture (logged by the loader).
    static Strell* create(const StrellSetup& setup);

    virtual float getDistance() const { return _distance; }
    /// Places the figure at a distance along the rope (a scripted start, a test).
    void setDistance(float distance) { _distance = distance; }
    virtual float getSpeed() const { return _speed; }
    virtual float getDropSpeed() const { return _dropSpeed; }
    virtual int getState() const { return _state; }
    /// Counts the touch on the half of the screen it fell on, in walk and jump. Always true.
    virtual bool onTouchBegan(gale::Touch* touch);
    virtual void onTouchEnded(gale::Touch* touch);
    virtual void onTouchCancelled(gale::Touch* touch);

    void startWalking();
    /// One frame of the run (called by the game, not scheduled).
    void step(float dt);
    void startRush();
    void endRush();
    /// A gust (see TiltModel::setWind); ignored while rushing.
    void setWind(int level, int direction);
    /// An electric ball under the feet; only while walking.
    void electrocute();
    /// Knocked off by a box.
    void fall();

    /// Hit-test geometry, in the parent's coordinates.
    gale::Vec2 getFootPosition() const { return getPosition(); }
    gale::Vec2 getPolePosition() const { return getPosition() + gale::Vec2(0, 65); }
    gale::Vec2 getLeftPoleEnd() const;
    gale::Vec2 getRightPoleEnd() const;

    void setState(int state);
    void setEyes(int eyes);
    void recordScore();
    void showRushEffect();
    void moveForward(float dt);
    void updateTilt(float dt);
    void onAnimationComplete(int track);

    /// Null when the skeleton did not load.
    skel::SkeletonAnimation* getSkeleton() const { return _skeleton; }
    const TiltModel& getTilt() const { return _tilt; }

protected:
    Strell() = default;
    ~Strell() override;
    bool initWithSetup(const StrellSetup& setup);

private:
    /// Plays an animation; for "jump" and "elec" a missing one ends its state after a fixed time.
    void playTrack(int track, const char* name, bool loop);
    void playEffect(int soundId);
    /// The host's tutorial step; 0 when it gives none.
    int helpStepOfHost() const;
    void setLean(float degrees);
    void shockFlash();

    StrellSetup _setup;
    skel::SkeletonAnimation* _skeleton = nullptr; // child; the scene graph keeps it
    TiltModel _tilt;
    float _dropRemaining = 0;
    float _fallSpeed = kFallSpeed;
    float _rushTime = 0;
    float _distance = 0;
    float _speed = 0;
    float _dropSpeed = 0;
    int _state = STOPPED;
    int _eyesShown = 0;      // the eyes the skeleton shows
    int _fallbackTrack = -1; // the track whose end is stood in for, or -1
    float _fallbackLeft = 0; // seconds until it counts as ended
};
