// ExitDialog - asks whether to leave the game; the run is paused while it is shown. A stand-in until
// the dialogs land: an empty layer over the current game.
#pragma once

class ExitDialog {
public:
    static bool isShown();
    /// Shows the dialog over the current game and pauses it; nothing without a game or when shown.
    static void show();
    /// Removes the dialog and unpauses the game; nothing when not shown.
    static void dismiss();
};
