// LocalDevice - the device services a rule's test talks to through the bridge: the Linux services over
// a fresh folder (schedule file, analytics log, online-parameter file) on the test's clock, the
// installed-application probe as told, and a recording advertisement network. The local time zone is
// UTC while it lives, so calendar days and notification times are fixed. Install one per test.
#pragma once

#include "support/RecordingAdNetwork.h"

#include "bridge/DeviceServices.h"
#include "support/GameClock.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game::test {

class LocalDevice {
public:
    /// One notification: seconds from now to its fire time, and its text.
    using Notification = std::pair<std::int64_t, std::string>;

    /// `messagingAppId` non-empty lets the probe answer for the vexbloom game.
    explicit LocalDevice(const GameClock& clock, std::string messagingAppId = "vexbloom");
    ~LocalDevice();
    LocalDevice(const LocalDevice&) = delete;
    LocalDevice& operator=(const LocalDevice&) = delete;

    /// Writes the online-parameter file (a JSON object of strings) and reads it as a launch does.
    void setOnlineParams(const std::string& json);
    /// The scheduled notifications, oldest first.
    std::vector<Notification> notifications() const;
    /// The analytics event ids logged so far, in order.
    std::vector<std::string> events() const;

    RecordingAdNetwork ads;
    bool vexbloomInstalled = false; // what the installed-application probe answers

private:
    const GameClock& _clock;
    gale::test::TempDir _dir;
    std::unique_ptr<gale::bridge::DeviceServices> _services;
};

} // namespace game::test
