// AdPacer and CrossPromoScheduler - advertisement pacing and the cross-promotion check. A stand-in
// until the gifts land: the check never shows the popup.
#pragma once

class CrossPromoScheduler {
public:
    /// Shows the cross-promotion popup when it is due.
    static void maybeShow();
};
