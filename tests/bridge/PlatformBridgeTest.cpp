// The bridge functions over the device services: online parameters, links and the opener's argument
// vector, the installed-application probe, local notifications, analytics lines and the start-up
// calls to the outside-service stand-ins.
#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace gale::bridge {
namespace {

using gale::test::readFile;
using gale::test::TempDir;
using gale::test::writeFile;

// Each argument vector the services would run is recorded in the fixture's `opened` and reported
// as launched, so tests see exactly what would be started without starting anything; `opened` is
// declared before `services` and so outlives it.
struct FakeOpener : UrlOpener {
    std::vector<std::vector<std::string>>* calls;
    explicit FakeOpener(std::vector<std::vector<std::string>>* c) : calls(c) {}
    bool run(const std::vector<std::string>& argv) override {
        calls->push_back(argv);
        return true;
    }
};

// Every scheme URL asked about is recorded in `probed` and always answered yes, so a false result
// from isAppInstalled can only come from the services declining before they probe.
struct FakeProbe : SchemeProbe {
    std::vector<std::string>* asked;
    explicit FakeProbe(std::vector<std::string>* a) : asked(a) {}
    bool canOpen(const std::string& schemeUrl) override {
        asked->push_back(schemeUrl);
        return true;
    }
};

// Each test gets its own temporary directory and a DeviceServices installed as the instance that
// the static PlatformBridge calls reach, wired to the two recording fakes.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override { make(DeviceSettings{}); }
    // Uninstalling runs before the `services` member is destroyed, so no installed pointer is left
    // to an object that no longer exists.
    void TearDown() override { DeviceServices::install(nullptr); }

    // Tests can call this again with other settings; the new services reuse the same directory and
    // the same recording vectors, so records from before the call stay in `opened` and `probed`.
    void make(DeviceSettings settings) {
        services = std::make_unique<DeviceServices>(dir.path().string(), std::move(settings),
                                                    std::make_unique<FakeOpener>(&opened),
                                                    std::make_unique<FakeProbe>(&probed), nullptr);
        DeviceServices::install(services.get());
    }

    // The analytics log holds one JSON object per line; each line is parsed on its own and kept in
    // file order, so index i matches the i-th logging call.
    std::vector<Json::Value> analyticsLines() const {
        std::vector<Json::Value> out;
        std::istringstream in(readFile(services->analyticsLogPath()));
        std::string line;
        while (std::getline(in, line)) {
            Json::Value v;
            std::istringstream one(line);
            one >> v;
            out.push_back(v);
        }
        return out;
    }

    TempDir dir;
    std::vector<std::vector<std::string>> opened;
    std::vector<std::string> probed;
    std::unique_ptr<DeviceServices> services;
};

// An absent key and an empty string give the default 5, but "abc" gives 0, so any non-empty value
// is read as a leading integer. " -12x" skips the space, keeps the sign and stops at x, giving
// -12. "99999999999" is clamped to 2147483647.
TEST_F(BridgeTest, OnlineParamIntReadsTheLeadingIntegerOrTheDefault) {
    writeFile(services->onlineParamsPath(),
              R"({"empty": "", "seven": "7", "letters": "abc", "mixed": " -12x", "huge": "99999999999"})");
    // Writing the file alone changes nothing; the values are only read on refresh.
    services->analyticsRefreshOnlineConfig();
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"absent", 5}, {"empty", 5}, {"seven", 7}, {"letters", 0}, {"mixed", -12}, {"huge", 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlatformBridge::getOnlineParamInt(c.key, 5), c.expected) << c.key;
    }
}

// A file that fails to parse leaves each key at the default its caller passes, here both 5 and -1.
TEST_F(BridgeTest, AnUnreadableParameterFileLeavesEveryDefault) {
    writeFile(services->onlineParamsPath(), "{not json");
    services->analyticsRefreshOnlineConfig();
    EXPECT_EQ(PlatformBridge::getOnlineParamInt("ad", 5), 5);
    EXPECT_EQ(PlatformBridge::getOnlineParamInt("qlvad", -1), -1);
}

// A file read at launch that is far too large is set aside unread, named in one log line, and the
// services go on as if it were missing.
TEST_F(BridgeTest, OversizedFilesReadAtLaunchAreSetAsideUnread) {
    // 2u << 20 is 2,097,152 spaces, plus two brackets, giving 2,097,154 bytes. That is about twice
    // the 1,048,576-byte limit, yet it is valid JSON, so only its size can cause the refusal.
    const std::string huge = "[" + std::string(2u << 20, ' ') + "]";
    const std::string settingsPath = dir.file("platform.json");
    // The three files read at launch are the online parameters, the notification schedule and the
    // device settings.
    const std::string paths[] = {services->onlineParamsPath(), services->notificationsPath(), settingsPath};
    for (const std::string& path : paths) {
        writeFile(path, huge);
    }
    std::string lines;
    // Log lines are gathered so the test can find the one message expected for each file.
    detail::setLogObserver([&](std::string_view line) { lines += line; });
    services->analyticsRefreshOnlineConfig();
    EXPECT_TRUE(services->scheduledNotifications().empty());
    EXPECT_EQ(DeviceSettings::load(settingsPath).mapsServer, "");
    // The observer is cleared before `lines` is read, so no later log call writes into it.
    detail::setLogObserver({});
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(std::filesystem::exists(path));
        // The file set aside has its full size, so it was renamed, not cut short.
        EXPECT_EQ(std::filesystem::file_size(path + ".bad"), huge.size()); // nothing lost
        EXPECT_NE(lines.find("[" + path + "] larger than 1048576 bytes, not read; kept as " + path + ".bad"),
                  std::string::npos)
            << lines;
    }
    EXPECT_EQ(PlatformBridge::getOnlineParamInt("ad", 5), 5);
}

TEST_F(BridgeTest, OpenerGetsAnArgumentVectorAndOnlyWebAndMailLinks) {
    // Both parts are percent-encoded: for example "Hi & bye?" becomes Hi%20%26%20bye%3F, while
    // letters and the @ stay as they are.
    const std::string mail = PlatformBridge::mailtoUrl("help desk@example.org", "Hi & bye? 100%;$(x)");
    EXPECT_EQ(mail, "mailto:help%20desk@example.org?subject=Hi%20%26%20bye%3F%20100%25%3B%24%28x%29");
    EXPECT_TRUE(services->openUrl(mail));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(services->openUrl("HTTPS://example.org/a?b=1"));
    // These are refused: other schemes, a leading dash that the opener could read as an option, a
    // space or newline inside the link, an empty string, and a link with no scheme.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "--help",
                                "http://example.org/a b", "http://x\n", "", "example.org"}) {
        EXPECT_FALSE(services->openUrl(refused)) << refused;
    }
    // Only the two accepted links reach the opener, each as "xdg-open" followed by the link
    // unchanged as its own argument.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", mail}));
    EXPECT_EQ(opened[1], (std::vector<std::string>{"xdg-open", "HTTPS://example.org/a?b=1"}));
}

TEST_F(BridgeTest, LinkTableAndRateLinkComeFromTheSettings) {
    // Default settings have no rate link and no link table, so both calls open nothing.
    PlatformBridge::openRateLink(); // none set: a log line, nothing opened
    PlatformBridge::openLink(0);
    EXPECT_TRUE(opened.empty());

    DeviceSettings settings;
    settings.rateLink = "https://example.org/rate";
    settings.links = {"https://example.org/", "https://example.org/vexbloom", "https://example.org/brindor"};
    make(settings);
    PlatformBridge::openRateLink();
    // The index counts from zero, so 1 opens the second entry; 3 is past the end and -1 is
    // negative, and both open nothing.
    PlatformBridge::openLink(1);
    PlatformBridge::openLink(3);
    PlatformBridge::openLink(-1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0][1], "https://example.org/rate");
    EXPECT_EQ(opened[1][1], "https://example.org/vexbloom");
}

TEST_F(BridgeTest, InstalledProbeAsksOnlyForTheTableEntry) {
    // With no messaging id the answer is false without probing.
    EXPECT_FALSE(PlatformBridge::isAppInstalled("com.tarrowind.vexbloom")); // no messaging id set
    DeviceSettings settings;
    settings.messagingAppId = "wx0123";
    make(settings);
    EXPECT_FALSE(PlatformBridge::isAppInstalled("com.other.game"));
    EXPECT_FALSE(PlatformBridge::isAppInstalled(""));
    EXPECT_TRUE(probed.empty());
    // Only this package id maps to the messaging app, and it is probed as the messaging id
    // followed by "://".
    EXPECT_TRUE(PlatformBridge::isAppInstalled("com.tarrowind.vexbloom"));
    EXPECT_EQ(probed, std::vector<std::string>{"wx0123://"});
}

// Sets TZ for one test and restores it.
class ZoneGuard {
public:
    // The previous TZ is saved, if one is set, so the destructor can restore it. tzset is called
    // after each change so that mktime reads the new zone.
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            _old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (_old) {
            setenv("TZ", _old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // An empty optional means TZ was not set at all, so the destructor unsets TZ instead of
    // setting it.
    std::optional<std::string> _old;
};

// The month is counted from 1 here. tm_isdst of -1 lets mktime decide whether summer time applies,
// so times on a clock-change day come out right.
std::time_t localTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Fire times before 07:00 move to 12:12 on the same day, and later ones are kept. On Berlin's 29
// March, 03:40 is only 9,600 seconds after midnight, not 13,200, because the clocks skip an hour.
// Working from midnight plus elapsed seconds must still give 12:12 local time. Day 15 serves as an
// ordinary day for comparison.
TEST(NotificationTime, EarlyHoursMoveToTwelveTwelveOfTheSameDay) {
    // Berlin's 29 March 2026 is the day its clocks go from 02:00 to 03:00.
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        ZoneGuard guard(zone);
        for (int day : {29, 15}) {
            const std::time_t midnight = localTime(2026, 3, day, 0, 0);
            const struct {
                int hour, minute, firesHour, firesMinute;
            } cases[] = {{0, 0, 12, 12}, {3, 40, 12, 12}, {6, 59, 12, 12}, {7, 0, 7, 0}, {23, 30, 23, 30}};
            for (const auto& c : cases) {
                const double seconds = std::difftime(localTime(2026, 3, day, c.hour, c.minute), midnight);
                const std::time_t fire = notificationFireTime(midnight, seconds);
                EXPECT_EQ(fire, localTime(2026, 3, day, c.firesHour, c.firesMinute))
                    << zone << " day " << day << " " << c.hour << ":" << c.minute;
            }
        }
    }
}

TEST_F(BridgeTest, NotificationsAreKeptInTheScheduleFileAndCancelled) {
    ZoneGuard guard("UTC");
    // A fixed clock at 20:00 on 1 June, in UTC, makes every delay start from a known moment.
    services->setClock([] { return localTime(2026, 6, 1, 20, 0); });
    // 3,600 seconds later is 21:00, which is after 07:00 and so is kept; a badge of 1 and the
    // sound "default" are filled in.
    PlatformBridge::scheduleLocalNotification("Your gift is ready", 3600.0f);
    // Nine hours after 20:00 is 05:00 on 2 June, which is before 07:00, so it becomes 12:12 that
    // day; the empty text is kept.
    PlatformBridge::scheduleLocalNotification("", 9 * 3600.0f); // 05:00 next day
    std::vector<LocalNotification> all = services->scheduledNotifications();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].fireTime, localTime(2026, 6, 1, 21, 0));
    EXPECT_EQ(all[0].text, "Your gift is ready");
    EXPECT_EQ(all[0].badge, 1);
    EXPECT_EQ(all[0].sound, "default");
    EXPECT_EQ(all[1].fireTime, localTime(2026, 6, 2, 12, 12));
    EXPECT_EQ(all[1].text, "");

    PlatformBridge::cancelAllLocalNotifications();
    EXPECT_TRUE(services->scheduledNotifications().empty());
}

// Each call writes exactly one line, including an empty id and an end with no matching begin.
TEST_F(BridgeTest, EveryAnalyticsFormWritesOneLine) {
    PlatformBridge::logEvent("shareApp");
    PlatformBridge::logEvent("");
    PlatformBridge::logEventWithAttribute("theme", "t", "");
    PlatformBridge::logEventWithAttributes("shareHero", "p", "1", "h", "\"quoted\"\n");
    // For a repeated key, the first value is kept.
    PlatformBridge::logEventWithAttributes("same", "k", "first", "k", "second");
    PlatformBridge::logEventWithIntAttribute("shareScore", "p", -42);
    // A counted event is written as an event whose "__ct__" attribute holds the count as a string;
    // a negative count is kept.
    PlatformBridge::logCountedEvent("die", -3);
    PlatformBridge::beginTimedEvent("play");
    PlatformBridge::endTimedEvent("play");
    PlatformBridge::endTimedEvent("never begun");

    const std::vector<Json::Value> lines = analyticsLines();
    ASSERT_EQ(lines.size(), 10u);
    const struct {
        const char* kind;
        const char* id;
        std::map<std::string, std::string> attributes;
    } expected[] = {
        {"event", "shareApp", {}},
        {"event", "", {}},
        {"event", "theme", {{"t", ""}}},
        {"event", "shareHero", {{"p", "1"}, {"h", "\"quoted\"\n"}}},
        {"event", "same", {{"k", "first"}}},
        {"event", "shareScore", {{"p", "-42"}}},
        {"event", "die", {{"__ct__", "-3"}}},
        {"begin", "play", {}},
        {"end", "play", {}},
        {"end", "never begun", {}},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json::Value& line = lines[i];
        EXPECT_EQ(line["kind"].asString(), expected[i].kind) << i;
        EXPECT_EQ(line["id"].asString(), expected[i].id) << i;
        std::map<std::string, std::string> attributes;
        for (const std::string& key : line["attributes"].getMemberNames()) {
            attributes[key] = line["attributes"][key].asString();
        }
        EXPECT_EQ(attributes, expected[i].attributes) << i;
    }
    // Only an end that follows a begin carries a numeric "seconds" field.
    EXPECT_TRUE(lines[8]["seconds"].isDouble());
    EXPECT_FALSE(lines[9].isMember("seconds"));
}

TEST_F(BridgeTest, StartUpCallsComeInOrderAndNoKeyIsWrittenOrLogged) {
    const std::string key = "0123456789abcdef01234567";
    DeviceSettings settings;
    settings.analyticsKey = key;
    settings.messagingAppId = "wxsecretid";
    make(settings);
    std::string logged;
    gale::detail::setLogObserver([&](std::string_view line) { logged += line; });
    // The parameters are written before start-up, so the refresh inside start-up reads ad=3.
    writeFile(services->onlineParamsPath(), R"({"ad": "3"})");
    services->startOutsideServices();
    PlatformBridge::logEvent("rateShow");
    // The call returns false for this link but is still recorded as a service call.
    EXPECT_FALSE(services->messagingHandleOpenUrl("wxsecretid://x"));
    gale::detail::setLogObserver({});

    // The order is fixed: analytics start, crash reports, refresh, messaging registration, then
    // the handled link. Logging an event adds no service call.
    EXPECT_EQ(services->serviceCalls(), (std::vector<std::string>{"analytics.start", "analytics.crashReports",
                                                                  "analytics.refresh", "messaging.register",
                                                                  "messaging.handleOpenUrl"}));
    EXPECT_EQ(PlatformBridge::getOnlineParamInt("ad", 5), 3);
    const std::string log = readFile(services->analyticsLogPath());
    // Neither the analytics key nor the messaging id may appear in the analytics log, and the key
    // may not appear in the log output either.
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(log.find("wxsecretid"), std::string::npos);
    EXPECT_EQ(logged.find(key), std::string::npos);
}

TEST_F(BridgeTest, SettingsFileFillsOnlyTheKeysItHas) {
    writeFile(dir.path() / "platform.json",
              R"({"maps_server": "http://127.0.0.1:1", "links": ["https://a/", 3], "messaging_installed": true,
                  "analytics_key": 12})");
    // A key is taken only when its value has the right type. The non-string link entry becomes "",
    // the numeric analytics_key leaves the key empty, and keys that are absent keep their
    // defaults, such as the timeout of 15.
    const DeviceSettings s = DeviceSettings::load((dir.path() / "platform.json").string());
    EXPECT_EQ(s.mapsServer, "http://127.0.0.1:1");
    EXPECT_EQ(s.links, (std::vector<std::string>{"https://a/", ""}));
    EXPECT_TRUE(s.messagingInstalled);
    EXPECT_EQ(s.analyticsKey, "");
    EXPECT_EQ(s.connectTimeoutSeconds, 15);
    EXPECT_EQ(DeviceSettings::load((dir.path() / "missing.json").string()).mapsServer, "");
    // Nested past the JSON reader's depth limit: the reader throws, the settings are the defaults.
    writeFile(dir.path() / "deep.json", std::string(2000, '[') + std::string(2000, ']'));
    // 2,000 levels of nesting go past the reader's limit, and load falls back to the defaults
    // instead of failing.
    EXPECT_EQ(DeviceSettings::load((dir.path() / "deep.json").string()).connectTimeoutSeconds, 15);
}

} // namespace
} // namespace gale::bridge
