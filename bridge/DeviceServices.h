// DeviceServices - the device services the game reaches through PlatformBridge, each on a local
// layer of our own: links opened with xdg-open, local notifications in a schedule file, the
// usage-analytics stand-in (events as JSON lines, online parameters from a JSON file) and the
// social-messaging stand-in. Everything is kept in the writable folder; the temporary files a write
// killed midway left there are removed when the services are made. One instance is installed at
// start-up; tests install their own with fake openers and probes. Main thread only, except the course
// download's worker (CourseDownload.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gale {
class Scheduler;
}

namespace gale::bridge {

/// Runs a program from an argument vector (never a shell). Answers whether it was started.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool run(const std::vector<std::string>& argv) = 0;
    /// True when links can be opened here at all (a desktop with an opener).
    virtual bool available() { return true; }
};

/// Answers whether the desktop has a handler for a URL scheme ("name://").
class SchemeProbe {
public:
    virtual ~SchemeProbe() = default;
    virtual bool canOpen(const std::string& schemeUrl) = 0;
};

/// Starts the given argv (spawnProgram: the child holds only the standard streams); the child is
/// reaped by a detached thread.
class SpawnOpener : public UrlOpener {
public:
    bool run(const std::vector<std::string>& argv) override;
    /// A display (DISPLAY or WAYLAND_DISPLAY) and xdg-open on the PATH.
    bool available() override;
};

/// Asks `xdg-mime query default x-scheme-handler/<scheme>` (started as SpawnOpener starts its
/// program); a non-empty answer means yes.
class XdgSchemeProbe : public SchemeProbe {
public:
    bool canOpen(const std::string& schemeUrl) override;
};

/// The services' settings, read from "<writable>/platform.json". Service keys and identifiers have
/// empty defaults and are never logged. This file, "notifications.json" and "online_params.json" are
/// read only up to 1 MiB: a larger one is set aside unread (logged) and counts as missing.
struct DeviceSettings {
    std::string rateLink;
    std::vector<std::string> links; // openLink's table, indexes 0 to 2
    std::string vexbloomBundleId = "com.tarrowind.vexbloom";
    std::string messagingAppId;     // the messaging platform's id; the vexbloom scheme is it + "://"
    std::string analyticsKey;
    std::string qzoneAppId;
    bool messagingInstalled = false;
    bool messagingApiSupported = false;
    std::string mapsServer;         // the course server's base address; empty: no request
    std::string adsMode = "none";   // "none": no fill; "test": a stand-in advertisement is shown
    std::string firstAdAppId;       // the first advertisement network's id and signature
    std::string firstAdSignature;
    std::string secondAdKey;        // the second network's application key and placement
    std::string secondAdPlacement;
    bool twitterAccount = true;     // an account is set up for the composer of that service
    bool facebookAccount = true;
    long connectTimeoutSeconds = 15;
    long idleTimeoutSeconds = 60;
    std::size_t maxDownloadBytes = 32u * 1024u * 1024u;

    /// Reads the settings file; missing keys keep their defaults. A missing file is not an error.
    static DeviceSettings load(const std::string& path);
};

/// One scheduled local notification.
struct LocalNotification {
    std::int64_t fireTime = 0; // seconds since the epoch
    std::string text;
    int badge = 1;
    std::string sound = "default";
};

/// The fire time of a notification asked for `seconds` after `now`: an hour of 6 or earlier in the
/// local time zone moves to 12:12:00 of that same day.
std::time_t notificationFireTime(std::time_t now, double seconds);

/// The leading decimal integer of a text (spaces and a sign allowed, clamped to int); nullopt when
/// the text does not start with one.
std::optional<int> leadingInt(const std::string& text);

/// Percent-encodes every byte but the unreserved ones (and those in `keep`).
std::string percentEncode(const std::string& text, const char* keep = "");

/// Gives the bridge's services (the device services, the root view controller) their places in the
/// composition root's order; done before either is installed, and again at no cost.
void placeServices();

class DeviceServices {
public:
    using Clock = std::function<std::time_t()>;
    using Attributes = std::map<std::string, std::string>;

    /// Removes the temporary files that writes of its files (notifications.json, leaderboard.json, the
    /// files in shares/ and outbox/) left when the process was killed midway; none of them runs yet.
    DeviceServices(std::string writableFolder, DeviceSettings settings, std::unique_ptr<UrlOpener> opener,
                   std::unique_ptr<SchemeProbe> probe, Scheduler* scheduler);
    ~DeviceServices();

    /// The installed instance (null before install).
    static DeviceServices* current();
    /// Installs a borrowed instance (its owner outlives its use); null removes it.
    static void install(DeviceServices* services);
    /// Installs an instance the composition root owns from here on.
    static void installOwned(DeviceServices* services);

    const std::string& writableFolder() const { return _folder; }
    const DeviceSettings& settings() const { return _settings; }
    Scheduler* scheduler() const { return _scheduler; }
    void setClock(Clock clock) { _clock = std::move(clock); }
    std::time_t now() const { return _clock ? _clock() : std::time(nullptr); }

    /// Opens an http, https or mailto URL with xdg-open; anything else is refused with a log line.
    bool openUrl(const std::string& url);
    bool canOpenScheme(const std::string& schemeUrl);

    // Local notifications, kept in "<writable>/notifications.json".
    bool scheduleNotification(const std::string& text, double seconds);
    bool cancelAllNotifications();
    std::vector<LocalNotification> scheduledNotifications() const;
    std::string notificationsPath() const { return _folder + "notifications.json"; }
    /// The local leaderboard's file (Leaderboard.h).
    std::string leaderboardPath() const { return _folder + "leaderboard.json"; }

    // The usage-analytics stand-in. Each call is also recorded by name, in order.
    void analyticsStart(const std::string& appKey, int reportPolicy, const std::string& channel);
    void analyticsEnableCrashReports(bool enabled);
    void analyticsRefreshOnlineConfig();
    std::optional<std::string> onlineParam(const std::string& key) const;
    void analyticsEvent(const std::string& id);
    void analyticsEvent(const std::string& id, const Attributes& attributes);
    void analyticsBeginTimedEvent(const std::string& id);
    void analyticsEndTimedEvent(const std::string& id);
    std::string analyticsLogPath() const { return _folder + "analytics.log"; }
    std::string onlineParamsPath() const { return _folder + "online_params.json"; }

    // What the launch asks of the system: notification registration and the icon badge.
    void registerUserNotificationSettings(int types);
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(int types);
    void setApplicationBadge(int number);
    int applicationBadge() const { return _badge; }

    // The social login and sharing stand-in: no service answers URLs; shares are written as records.
    void socialLoginInit(const std::string& appId);
    bool socialLoginHandleOpenUrl(const std::string& url);

    /// True when links (and mail) can be opened on this desktop.
    bool canOpenLinks() { return _opener && _opener->available(); }
    /// Writes a share record "<writable>/shares/<n>.json" holding `fields` (no keys or ids) and a copy of
    /// the image file when one is named and readable. Answers the record's path ("" on failure).
    std::string recordShare(const std::map<std::string, std::string>& fields, const std::string& imagePath);
    std::string sharesFolder() const { return _folder + "shares/"; }
    std::string outboxFolder() const { return _folder + "outbox/"; }
    /// Writes a text file into a folder of the writable folder under a new numbered name; "" on failure.
    std::string writeNumberedFile(const std::string& folder, const std::string& extension, const std::string& text);
    /// Adds a call to the record of the stand-ins' calls.
    void recordCall(std::string call) { _calls.push_back(std::move(call)); }

    // The social-messaging stand-in.
    void messagingRegister(const std::string& appId);
    bool messagingHandleOpenUrl(const std::string& url);
    bool messagingInstalled() const { return _settings.messagingInstalled; }
    bool messagingApiSupported() const { return _settings.messagingApiSupported; }

    /// The calls made to the outside-service stand-ins, in order ("analytics.start", ...).
    const std::vector<std::string>& serviceCalls() const { return _calls; }

    /// The launch's start-up calls to the outside services, in their order.
    void startOutsideServices();

private:
    void appendAnalytics(const std::string& kind, const std::string& id, const Attributes* attributes,
                         std::optional<double> seconds);

    std::string _folder;
    DeviceSettings _settings;
    std::unique_ptr<UrlOpener> _opener;
    std::unique_ptr<SchemeProbe> _probe;
    Scheduler* _scheduler;
    Clock _clock;
    std::map<std::string, std::string> _onlineParams;
    std::map<std::string, std::chrono::steady_clock::time_point> _timedEvents;
    std::vector<std::string> _calls;
    int _badge = 0;
    unsigned _fileNumber = 0; // numbers the share and mail files of this run
};

} // namespace gale::bridge
