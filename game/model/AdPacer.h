// AdPacer - the advertisement pacing and the rewarded video's outcome. A stand-in until the pacing
// lands: only the platform's rewarded-video callbacks, doing nothing.
#pragma once

class AdPacer {
public:
    /// Null while the stand-in is in place.
    static AdPacer* getInstance();
    void onRewardedVideoCompleted();
    void onRewardedVideoClosed();
};
