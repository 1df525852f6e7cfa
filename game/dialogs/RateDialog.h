// RateDialog - the rating prompt after a run and from the rate buttons. A stand-in until the dialogs
// land: the automatic prompt never shows; a requested one is an empty layer over the running scene.
#pragma once

class RateDialog {
public:
    /// True when the prompt was shown (then the game over does not count towards advertisements).
    static bool showIfDue(bool newBest);
    /// Shows the prompt over the running scene.
    static void show();
    static bool isShown();
};
