// LeaderboardLayer - the leaderboard view: one board's scores of the day over the running scene, best
// first, as rank, player and score in the system font (so any player's name shows), in a list the
// player scrolls by drag or mouse wheel, the local player's best row marked and brought into view.
// Its words come from its owner in the player's language. A Close button or the back key closes it.
// While it is up it takes every touch and the back key, so the screen beneath sees neither; the
// frames go on. It knows nothing of the game.
#pragma once

#include "bridge/Leaderboard.h"
#include "scene/layers/Layer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gale {
class Label;
namespace ui {
class ListView;
class Widget;
} // namespace ui
} // namespace gale

class LeaderboardLayer : public gale::LayerColor {
public:
    /// What the view says, in the player's language; English until its owner hands its own.
    struct Words {
        std::string title = "Leaderboard";
        std::string board = "Weekly board"; // the board's name
        std::string scope = "Today's scores";
        std::string player = "Player"; // column headings
        std::string score = "Score";
        std::string close = "Close";
        std::string noScores = "No scores today";
        std::string noScoresHint = "Finish a run to set one.";
    };

    /// Adds a new view over the running scene: `words` in the title, headings and button, `entries`
    /// (the day's, best first) in the rows, the first of `localPlayer`'s marked and in view (the name
    /// is matched as the board stores it, mended to UTF-8).
    /// `finished` is called once when the player closes the view or when it leaves with its scene;
    /// its owner then dismisses it. Null when there is no running scene.
    static LeaderboardLayer* show(const Words& words, const std::vector<gale::bridge::LeaderboardEntry>& entries,
                                  const std::string& localPlayer, std::function<void()> finished);
    /// The view over the running scene, or null. Borrowed: its scene owns it.
    static LeaderboardLayer* shown();
    static bool isShown() { return shown() != nullptr; }

    /// The player's close: calls the finish callback once (without one, the view dismisses itself).
    void close();
    /// Takes the view off its scene; calls nothing.
    void dismiss();
    /// Drops the finish callback, for an owner that goes before the view.
    void forgetFinish() { _finished = nullptr; }
    /// Leaving with its scene (replaced, or the director's end) finishes the view too.
    void cleanup() override;
    /// The list enters showing its first row: the local player's row is brought into view again.
    void onEnter() override;
    /// Fills the rows that scroll into view and moves the scroll bar.
    void update(float dt) override;
    /// Draws the view and notes where its list stood (rowsShown).
    void visit(gale::Renderer* renderer, const gale::Mat4& parentTransform, std::uint32_t parentFlags) override;

    /// The list of rows; null when there are no scores. Borrowed: a child of the view.
    gale::ui::ListView* getList() const { return _list; }
    /// The number of rows, one per entry.
    std::size_t rowCount() const { return _entries.size(); }
    /// The ranks (from 1) of the first and last rows the last drawn frame showed whole (to half a
    /// pixel): what a picture of that frame holds, whatever has moved since. {0, 0} when none, or
    /// before the view is first drawn.
    std::pair<std::size_t, std::size_t> rowsShown() const;
    /// The row of the local player's best score (from 0), or rowCount() when there is none.
    std::size_t ownRow() const { return _ownRow; }
    /// What a player would see amiss as the view is laid out now: a text off the screen, a row's text
    /// cut by the list's edge, or two things drawn over each other. Empty when there is nothing.
    std::vector<std::string> layoutFaults() const;

private:
    bool initWithEntries(const Words& words, const std::vector<gale::bridge::LeaderboardEntry>& entries,
                         const std::string& localPlayer);
    void addList(float top, float bottom);
    void addScrollBar();
    /// Makes the labels of the rows near the list's view and drops those of rows far from it.
    void fillRows();
    void fillRow(std::size_t index);
    void showRowWhole(std::size_t index);
    bool onCloseButton(const gale::Vec2& location) const;

    std::vector<gale::bridge::LeaderboardEntry> _entries;
    std::size_t _ownRow = 0;
    float _rowHeight = 0;
    std::function<void()> _finished;
    gale::LayerColor* _closeButton = nullptr; // children: live as long as the view
    gale::ui::ListView* _list = nullptr;      // null when there are no scores
    std::vector<gale::ui::Widget*> _rows;     // the list's items, in rank order
    gale::LayerColor* _scrollThumb = nullptr; // null when every row fits
    float _filledAt = std::numeric_limits<float>::quiet_NaN(); // the list's scroll position at the last fill
    // The list's scroll position when the last frame drew the view; NaN before that, or when it was hidden.
    float _drawnAt = std::numeric_limits<float>::quiet_NaN();
    bool _leaving = false; // its scene is cleaning it up: nothing to remove
};
