// GiftTimer - the free-gift timer. A stand-in until the gifts land: there is no timer yet.
#pragma once

class GiftTimer {
public:
    /// The game stage's timer, or null.
    static GiftTimer* getInstance();
    /// The title screen has been shown: offers the gift when it is due.
    void onTitleShown();
    /// True when the player has finished more than one game.
    bool hasPlayedBefore() const;
};
