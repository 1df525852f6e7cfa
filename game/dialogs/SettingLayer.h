// SettingLayer - the settings panel; the run is paused while it is open. A stand-in until the dialogs
// land: an empty layer over the current game.
#pragma once

class SettingLayer {
public:
    static bool isShown();
    /// Opens the panel over the current game and pauses it; nothing without a game or when open.
    static void show();
    /// Closes the panel and unpauses the game; nothing when not open.
    static void dismiss();
};
