// RateDialog - the rating prompt after a run. A stand-in until the dialogs land: it never shows.
#pragma once

class RateDialog {
public:
    /// True when the prompt was shown (then the game over does not count towards advertisements).
    static bool showIfDue(bool /*newBest*/) { return false; }
};
