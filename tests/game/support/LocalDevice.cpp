/*
 * Builds the bridge's device services over a temporary folder and installs them for the test. It
 * wires in an opener that never opens, a probe that answers from a flag, the test's clock and the
 * recording ad network, and the destructor uninstalls them again. The readers then report what the
 * game did through those services: pending notifications measured from the clock, and analytics
 * event ids taken from the log's JSON lines.
 */
#include "support/LocalDevice.h"

#include "bridge/PlatformBridge.h"

#include <json/json.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace game::test {

namespace {

class NoOpener : public gale::bridge::UrlOpener {
public:
    // Opening a URL always reports failure.
    bool run(const std::vector<std::string>&) override { return false; }
};

class Probe : public gale::bridge::SchemeProbe {
public:
    // Holds a reference, so changing the owner's flag after construction changes the answers the
    // probe gives later.
    explicit Probe(const bool& installed) : _installed(installed) {}
    bool canOpen(const std::string&) override { return _installed; }

private:
    const bool& _installed;
};

} // namespace

LocalDevice::LocalDevice(const GameClock& clock, std::string messagingAppId) : _clock(clock) {
    // UTC is set before the services are made, so calendar times they derive from the clock do not
    // depend on the host's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    gale::bridge::DeviceSettings settings;
    settings.messagingAppId = std::move(messagingAppId);
    _services = std::make_unique<gale::bridge::DeviceServices>(_dir.path().string(), settings,
                                                               std::make_unique<NoOpener>(),
                                                               std::make_unique<Probe>(vexbloomInstalled), nullptr);
    // The services read time from the test clock, so advancing that clock moves their notion of
    // now.
    _services->setClock([this] { return static_cast<std::time_t>(_clock.now()); });
    gale::bridge::DeviceServices::install(_services.get());
    gale::bridge::PlatformBridge::setViewController(&ads);
}

// Uninstalls in the reverse order of the constructor, so no global hook is left pointing at the
// services this object frees.
LocalDevice::~LocalDevice() {
    gale::bridge::PlatformBridge::setViewController(nullptr);
    gale::bridge::DeviceServices::install(nullptr);
    unsetenv("TZ");
    tzset();
}

void LocalDevice::setOnlineParams(const std::string& json) {
    gale::test::writeFile(_services->onlineParamsPath(), json);
    _services->analyticsRefreshOnlineConfig();
}

std::vector<LocalDevice::Notification> LocalDevice::notifications() const {
    std::vector<Notification> out;
    for (const gale::bridge::LocalNotification& n : _services->scheduledNotifications()) {
        // Fire times are stored as absolute clock values; subtracting now gives the seconds still
        // to go. For example, fireTime 1000 at now 400 gives 600.
        out.emplace_back(n.fireTime - _clock.now(), n.text);
    }
    return out;
}

std::vector<std::string> LocalDevice::events() const {
    std::vector<std::string> ids;
    std::ifstream file(_services->analyticsLogPath());
    std::string text;
    // Each log line is parsed on its own. Lines that fail to parse or are not objects are skipped,
    // and an object without an id adds an empty string.
    while (std::getline(file, text)) {
        Json::Value line;
        std::istringstream in(text);
        Json::CharReaderBuilder reader;
        std::string errors;
        if (Json::parseFromStream(reader, in, &line, &errors) && line.isObject()) {
            ids.push_back(line.get("id", "").asString());
        }
    }
    return ids;
}

} // namespace game::test
