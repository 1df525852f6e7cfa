// GiftTips - the gift tips bubble. A stand-in until the gifts land: there is never a bubble.
#pragma once

class GiftTips {
public:
    /// Hides the current bubble, if any.
    static void hideCurrent();
};
