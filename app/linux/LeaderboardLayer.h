// LeaderboardLayer - the leaderboard view: one board's scores of the day over the running scene, best
// first, as rank, player and score in the system font (so any player's name shows), as many rows as the
// window holds. A "Close" button or the back key closes it. While it is up it takes every touch and
// the back key, so the screen beneath sees neither; the frames go on. It knows nothing of the game.
#pragma once

#include "bridge/Leaderboard.h"
#include "scene/layers/Layer.h"

#include <functional>
#include <string>
#include <vector>

namespace gale {
class Label;
}

class LeaderboardLayer : public gale::LayerColor {
public:
    /// Adds a new view over the running scene: `board`'s name in the title, `entries` (the day's, best
    /// first) in the rows. `finished` is called once when the player closes the view or when it leaves
    /// with its scene; its owner then dismisses it. Null when there is no running scene.
    static LeaderboardLayer* show(const std::string& board, const std::vector<gale::bridge::LeaderboardEntry>& entries,
                                  std::function<void()> finished);
    /// Whether a view is over the running scene.
    static bool isShown();

    /// The player's close: calls the finish callback once (without one, the view dismisses itself).
    void close();
    /// Takes the view off its scene; calls nothing.
    void dismiss();
    /// Drops the finish callback, for an owner that goes before the view.
    void forgetFinish() { _finished = nullptr; }
    /// Leaving with its scene (replaced, or the director's end) finishes the view too.
    void cleanup() override;

private:
    bool initWithEntries(const std::string& board, const std::vector<gale::bridge::LeaderboardEntry>& entries);
    void addRows(const std::vector<gale::bridge::LeaderboardEntry>& entries, float top, float bottom);
    bool onCloseButton(const gale::Vec2& location) const;

    std::function<void()> _finished;
    gale::LayerColor* _closeButton = nullptr; // a child: lives as long as the view
    bool _leaving = false;                    // its scene is cleaning it up: nothing to remove
};
