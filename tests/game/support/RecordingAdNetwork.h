// RecordingAdNetwork - a root view controller for the bridge's advertisement calls: it counts the
// interstitials and rewarded videos asked for and answers whether a video is ready as told. The other
// device calls do nothing. Install it with PlatformBridge::setViewController.
#pragma once

#include "bridge/PlatformBridge.h"

#include <string>

namespace game::test {

class RecordingAdNetwork final : public gale::bridge::BridgeViewController {
public:
    void showLeadboard() override {}
    void reportScore(long long) override {}
    void sendMailTo(const std::string&, const std::string&) override {}
    void showAd() override { ++interstitials; }
    bool canShowRewardAd() override {
        ++videoQuestions;
        return videoReady;
    }
    void showRewardAd() override { ++videosStarted; }
    void shareTo(int, const std::string&, const std::string&, const std::string&) override {}

    bool videoReady = true;
    int interstitials = 0;
    int videoQuestions = 0;
    int videosStarted = 0;
};

} // namespace game::test
