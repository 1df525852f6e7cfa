#include "bridge/DeviceServices.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/Spawn.h"

#include <json/json.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <sstream>
#include <thread>

namespace gale::bridge {

namespace {

// The files read at launch hold a few settings, notifications or parameters; anything near this
// size is damage, set aside unread.
constexpr std::size_t kMaxFileBytes = 1u << 20;

// Answers false rather than throwing, so each caller treats malformed text, too deep nesting and a
// non-object or non-array root alike: it falls back to defaults or an empty result.
bool parseJson(const std::string& text, Json::Value& out) {
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception&) { // JsonCpp throws past its nesting limit
        return false;
    }
}

// Writes the value on one line with no indentation, so each analytics record stays a single line
// of the log, and the notification schedule stays short.
std::string compactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Builds the null-terminated char* array that spawn calls expect. The pointers borrow from
// `argv`'s strings, so the result must not outlive `argv` or see it changed.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        out.push_back(const_cast<char*>(arg.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

// Answers as soon as the child is started; the program's own exit status is never seen by the
// caller.
bool SpawnOpener::run(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::vector<char*> args = argvPointers(argv);
    pid_t pid = 0;
    const int rc = spawnProgram(pid, args.data());
    if (rc != 0) {
        log("DeviceServices: cannot run %s (%s)", argv[0].c_str(), std::strerror(rc));
        return false;
    }
    // A detached thread waits for the child so that it does not linger as a zombie; waitpid is
    // retried while a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Both conditions must hold: a non-empty DISPLAY or WAYLAND_DISPLAY, and an executable xdg-open in
// some PATH folder.
bool SpawnOpener::available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) {
        return false;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    // Walks PATH one colon-separated entry at a time. Empty entries (as in "::" or a trailing ':')
    // are skipped instead of being read as the current folder, and an unset PATH finds nothing.
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        if (!folder.empty() && ::access((folder + "/xdg-open").c_str(), X_OK) == 0) {
            return true;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

bool XdgSchemeProbe::canOpen(const std::string& schemeUrl) {
    const std::size_t colon = schemeUrl.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 below puts only the write end
    // in as stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::vector<std::string> argv{"xdg-mime", "query", "default",
                                        "x-scheme-handler/" + schemeUrl.substr(0, colon)};
    std::vector<char*> args = argvPointers(argv);
    pid_t pid = 0;
    const int rc = spawnProgram(pid, args.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed before reading, so read sees end-of-file once
    // the child exits.
    close(fds[1]);
    std::string answer;
    if (rc == 0) {
        char buffer[256];
        ssize_t n = 0;
        // Reads to end-of-file even past the cap, so the child never blocks on a full pipe. Only
        // about the first 4 KiB is kept, since a single non-space character decides the answer.
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0 && answer.size() < 4096) {
                answer.append(buffer, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        // Reaps the child only after its output is drained. When spawning failed there is no
        // child, and the answer stays empty: false.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    for (char c : answer) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

DeviceSettings DeviceSettings::load(const std::string& path) {
    DeviceSettings settings;
    std::string text;
    // A missing, unreadable or oversized file leaves every default in place.
    if (!readSmallFile(path, kMaxFileBytes, text)) {
        return settings;
    }
    Json::Value root;
    if (!parseJson(text, root) || !root.isObject()) {
        log("DeviceServices: %s is not a JSON object; defaults used", path.c_str());
        return settings;
    }
    // Each key is copied only when it has the expected JSON type. A number under "rate_link" or a
    // string under "twitter_account" keeps that field's default.
    auto str = [&](const char* key, std::string& out) {
        if (root[key].isString()) {
            out = root[key].asString();
        }
    };
    auto flag = [&](const char* key, bool& out) {
        if (root[key].isBool()) {
            out = root[key].asBool();
        }
    };
    str("rate_link", settings.rateLink);
    str("vexbloom_bundle_id", settings.vexbloomBundleId);
    str("messaging_app_id", settings.messagingAppId);
    str("analytics_key", settings.analyticsKey);
    str("qzone_app_id", settings.qzoneAppId);
    str("maps_server", settings.mapsServer);
    str("ads_mode", settings.adsMode);
    str("first_ad_app_id", settings.firstAdAppId);
    str("first_ad_signature", settings.firstAdSignature);
    str("second_ad_key", settings.secondAdKey);
    str("second_ad_placement", settings.secondAdPlacement);
    flag("twitter_account", settings.twitterAccount);
    flag("facebook_account", settings.facebookAccount);
    flag("messaging_installed", settings.messagingInstalled);
    flag("messaging_api_supported", settings.messagingApiSupported);
    // Non-string entries become empty strings instead of being dropped, so every later link keeps
    // its index in the table.
    if (root["links"].isArray()) {
        for (const Json::Value& link : root["links"]) {
            settings.links.push_back(link.isString() ? link.asString() : std::string());
        }
    }
    return settings;
}

std::time_t notificationFireTime(std::time_t now, double seconds) {
    // The delay is truncated to whole seconds. Only the local hour of the fire time is checked,
    // not the minutes.
    const std::time_t fire = now + static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&fire, &local)) {
        return fire;
    }
    // Hours 0 through 6 move: a fire time of 03:40 becomes 12:12:00 the same day, 06:59 also
    // moves, and 07:00 stays.
    if (local.tm_hour > 6) {
        return fire;
    }
    local.tm_hour = 12;
    local.tm_min = 12;
    local.tm_sec = 0;
    // -1 lets mktime work out daylight saving for the new time instead of reusing the flag of the
    // original one.
    local.tm_isdst = -1;
    const std::time_t moved = std::mktime(&local);
    // When the local time cannot be computed or rebuilt, the unmoved fire time is used.
    return moved == static_cast<std::time_t>(-1) ? fire : moved;
}

// Stops at the first non-digit, so "  42abc" gives 42, "-7" gives -7, and "abc" or "+" gives
// nullopt.
std::optional<int> leadingInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Caps the running value at INT_MAX + 1 so long digit strings cannot overflow. The sign
        // then maps that cap to INT_MIN for negatives, and the clamp below maps it to INT_MAX for
        // positives: "99999999999" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    return static_cast<int>(value);
}

std::string percentEncode(const std::string& text, const char* keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The `c &&` guard matters: strchr would find the terminating NUL of `keep`, which would
        // keep byte 0 raw. With the guard it is written as "%00". A space becomes "%20", and byte
        // 0xC3 becomes "%C3".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (c && std::strchr(keep, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

DeviceServices::DeviceServices(std::string writableFolder, DeviceSettings settings,
                               std::unique_ptr<UrlOpener> opener, std::unique_ptr<SchemeProbe> probe,
                               Scheduler* scheduler)
    : _folder(std::move(writableFolder)), _settings(std::move(settings)), _opener(std::move(opener)),
      _probe(std::move(probe)), _scheduler(scheduler) {
    // A trailing '/' is ensured because every path getter appends a file name directly. An empty
    // folder is left empty, so those paths become relative.
    if (!_folder.empty() && _folder.back() != '/') {
        _folder += '/';
    }
    // Runs before any method can write, so no temporary file in progress is mistaken for a stale
    // one.
    const int stale = removeStaleTemporaryFiles(notificationsPath()) + removeStaleTemporaryFiles(leaderboardPath()) +
                      removeStaleTemporaryFilesIn(sharesFolder()) + removeStaleTemporaryFilesIn(outboxFolder());
    if (stale > 0) {
        log("DeviceServices: removed %d temporary file(s) left by an interrupted write", stale);
    }
}

DeviceServices::~DeviceServices() { Service<DeviceServices>::forget(this); }

namespace {

// The bridge's places, in its construction order; both end with the application.
constexpr Services::Place kBridgePlaces[] = {
    {"DeviceServices", Services::Layer::BRIDGE, Services::Stage::APPLICATION},
    {"BridgeViewController", Services::Layer::BRIDGE, Services::Stage::APPLICATION},
};
// A compile-time check that every entry in kBridgePlaces belongs to the BRIDGE layer.
static_assert(Services::allOfLayer(kBridgePlaces, Services::Layer::BRIDGE), "the bridge places only its own services");

} // namespace

void placeServices() { Services::place(kBridgePlaces); }

DeviceServices* DeviceServices::current() { return Service<DeviceServices>::get(); }
// Both install paths place the services first. `install` borrows the instance, while
// `installOwned` hands ownership over.
void DeviceServices::install(DeviceServices* services) {
    placeServices();
    Service<DeviceServices>::borrow("DeviceServices", services);
}
void DeviceServices::installOwned(DeviceServices* services) {
    placeServices();
    Service<DeviceServices>::install("DeviceServices", services);
}

bool DeviceServices::openUrl(const std::string& url) {
    const std::size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A leading '-' is refused so xdg-open cannot read the URL as an option. Spaces, other control
    // bytes and DEL are refused too: each character must be above 0x20 and not 0x7f.
    bool clean = !url.empty() && url[0] != '-';
    for (unsigned char c : url) {
        clean = clean && c > 0x20 && c != 0x7f;
    }
    if (!clean || (scheme != "http" && scheme != "https" && scheme != "mailto")) {
        log("DeviceServices: not opening a link that is not http, https or mailto");
        return false;
    }
    if (!_opener) {
        log("DeviceServices: no link opener");
        return false;
    }
    // The URL is passed as one argv element, not through a shell.
    return _opener->run({"xdg-open", url});
}

bool DeviceServices::canOpenScheme(const std::string& schemeUrl) { return _probe && _probe->canOpen(schemeUrl); }

std::vector<LocalNotification> DeviceServices::scheduledNotifications() const {
    std::vector<LocalNotification> out;
    std::string text;
    Json::Value root;
    // A missing, oversized or malformed file, or a root that is not an array, reads as no
    // notifications.
    if (!readSmallFile(notificationsPath(), kMaxFileBytes, text) || !parseJson(text, root) || !root.isArray()) {
        return out;
    }
    for (const Json::Value& item : root) {
        if (!item.isObject()) {
            continue;
        }
        LocalNotification n;
        // Missing or mistyped fields take defaults: fire time 0, badge 1, and an empty sound (not
        // "default").
        n.fireTime = item["fire"].isInt64() ? item["fire"].asInt64() : 0;
        n.text = item["text"].isString() ? item["text"].asString() : std::string();
        n.badge = item["badge"].isInt() ? item["badge"].asInt() : 1;
        n.sound = item["sound"].isString() ? item["sound"].asString() : std::string();
        out.push_back(std::move(n));
    }
    return out;
}

// Rewrites the whole schedule: it reads every stored entry, appends the new one and replaces the
// file atomically. An unreadable schedule file counts as empty, so its old entries are not carried
// over.
bool DeviceServices::scheduleNotification(const std::string& text, double seconds) {
    Json::Value root(Json::arrayValue);
    for (const LocalNotification& n : scheduledNotifications()) {
        Json::Value item;
        item["fire"] = Json::Int64(n.fireTime);
        item["text"] = n.text;
        item["badge"] = n.badge;
        item["sound"] = n.sound;
        root.append(item);
    }
    Json::Value item;
    // The fire time is computed from now(), which an injected clock can replace in tests.
    item["fire"] = Json::Int64(notificationFireTime(now(), seconds));
    item["text"] = text;
    item["badge"] = 1;
    item["sound"] = "default";
    root.append(item);
    return writeFileAtomically(notificationsPath(), compactJson(root));
}

// Writes an empty JSON array instead of deleting the file, so a later read parses cleanly.
bool DeviceServices::cancelAllNotifications() { return writeFileAtomically(notificationsPath(), "[]"); }

void DeviceServices::analyticsStart(const std::string& appKey, int reportPolicy, const std::string& channel) {
    // The key is kept for the service only: it is never logged nor written anywhere.
    (void)appKey;
    (void)reportPolicy;
    (void)channel;
    _calls.push_back("analytics.start");
}

void DeviceServices::analyticsEnableCrashReports(bool enabled) {
    (void)enabled;
    _calls.push_back("analytics.crashReports");
}

void DeviceServices::analyticsRefreshOnlineConfig() {
    _calls.push_back("analytics.refresh");
    // Cleared first, so a missing or malformed file leaves no parameters from an earlier refresh.
    // Values that are not strings are skipped.
    _onlineParams.clear();
    std::string text;
    if (!readSmallFile(onlineParamsPath(), kMaxFileBytes, text)) {
        return;
    }
    Json::Value root;
    if (!parseJson(text, root) || !root.isObject()) {
        log("DeviceServices: %s is not a JSON object", onlineParamsPath().c_str());
        return;
    }
    for (const std::string& key : root.getMemberNames()) {
        if (root[key].isString()) {
            _onlineParams[key] = root[key].asString();
        }
    }
}

std::optional<std::string> DeviceServices::onlineParam(const std::string& key) const {
    auto it = _onlineParams.find(key);
    if (it == _onlineParams.end()) {
        return std::nullopt;
    }
    return it->second;
}

void DeviceServices::appendAnalytics(const std::string& kind, const std::string& id, const Attributes* attributes,
                                     std::optional<double> seconds) {
    // Each record holds time, kind and id. "attributes" appears only when a map is given (an empty
    // map gives {}), and "seconds" only for an end with a matching begin.
    Json::Value line;
    line["time"] = Json::Int64(now());
    line["kind"] = kind;
    line["id"] = id;
    if (attributes) {
        Json::Value attrs(Json::objectValue);
        for (const auto& [key, value] : *attributes) {
            attrs[key] = value;
        }
        line["attributes"] = attrs;
    }
    if (seconds) {
        line["seconds"] = *seconds;
    }
    const std::string text = compactJson(line) + "\n";
    const std::string path = analyticsLogPath();
    // O_APPEND places each write at the file's current end. The file is created with mode 0644
    // when absent.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("DeviceServices: cannot append to %s (%s)", path.c_str(), std::strerror(errno));
        return;
    }
    std::size_t done = 0;
    // Loops over partial writes and retries on EINTR. A zero or failed write is logged and stops
    // the loop, leaving a partial line.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            log("DeviceServices: cannot append to %s (%s)", path.c_str(), std::strerror(errno));
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void DeviceServices::analyticsEvent(const std::string& id) { appendAnalytics("event", id, nullptr, std::nullopt); }

void DeviceServices::analyticsEvent(const std::string& id, const Attributes& attributes) {
    appendAnalytics("event", id, &attributes, std::nullopt);
}

void DeviceServices::analyticsBeginTimedEvent(const std::string& id) {
    // A second begin for the same id restarts its timer. Timers use the steady clock, so changes
    // to the wall clock do not skew the duration.
    _timedEvents[id] = std::chrono::steady_clock::now();
    appendAnalytics("begin", id, nullptr, std::nullopt);
}

void DeviceServices::analyticsEndTimedEvent(const std::string& id) {
    std::optional<double> seconds;
    auto it = _timedEvents.find(id);
    if (it != _timedEvents.end()) {
        // Without a matching begin, the "end" line is written without "seconds". The timer is
        // erased, so a second end also has none.
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second).count();
        _timedEvents.erase(it);
    }
    appendAnalytics("end", id, nullptr, seconds);
}

void DeviceServices::registerUserNotificationSettings(int types) {
    _calls.push_back("notifications.userSettings " + std::to_string(types));
}

void DeviceServices::registerForRemoteNotifications() { _calls.push_back("notifications.remote"); }

void DeviceServices::registerForRemoteNotificationTypes(int types) {
    _calls.push_back("notifications.remoteTypes " + std::to_string(types));
}

void DeviceServices::setApplicationBadge(int number) {
    _badge = number;
    _calls.push_back("badge " + std::to_string(number));
}

void DeviceServices::socialLoginInit(const std::string& appId) {
    (void)appId; // an identifier at the service: kept out of the logs
    _calls.push_back("socialLogin.init");
}

bool DeviceServices::socialLoginHandleOpenUrl(const std::string& url) {
    (void)url;
    _calls.push_back("socialLogin.handleOpenUrl");
    return false;
}

std::string DeviceServices::writeNumberedFile(const std::string& folder, const std::string& extension,
                                              const std::string& text) {
    std::error_code error;
    // Creates missing parent folders, and an existing folder is not an error. The folder must end
    // with '/', as sharesFolder() and outboxFolder() do.
    std::filesystem::create_directories(folder, error);
    if (error) {
        log("DeviceServices: cannot make %s (%s)", folder.c_str(), error.message().c_str());
        return {};
    }
    // Named by time and a number of this run, never by anything the caller passes.
    const std::string path =
        folder + std::to_string(now()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++_fileNumber) + extension;
    if (!writeFileAtomically(path, text)) {
        log("DeviceServices: cannot write %s", path.c_str());
        return {};
    }
    return path;
}

std::string DeviceServices::recordShare(const std::map<std::string, std::string>& fields, const std::string& imagePath) {
    Json::Value record(Json::objectValue);
    record["time"] = Json::Int64(now());
    // Fields are written after "time", so a field named "time" replaces the timestamp.
    for (const auto& [key, value] : fields) {
        record[key] = value;
    }
    std::string copy;
    if (!imagePath.empty()) {
        std::string bytes;
        if (readWholeFile(imagePath, bytes)) {
            const std::string extension = std::filesystem::path(imagePath).extension().string();
            // An extension longer than eight characters is dropped, and the copy then has no
            // extension. The bytes are copied as they are.
            copy = writeNumberedFile(sharesFolder(), extension.size() <= 8 ? extension : std::string(), bytes);
        }
        // Covers both an unreadable image and a failed copy. The record is still written, only
        // without "imageCopy".
        if (copy.empty()) {
            log("DeviceServices: the shared image %s cannot be read", imagePath.c_str());
        } else {
            // Only the copy's file name is stored, relative to the shares folder beside the
            // record.
            record["imageCopy"] = std::filesystem::path(copy).filename().string();
        }
    }
    return writeNumberedFile(sharesFolder(), ".json", compactJson(record) + "\n");
}

void DeviceServices::messagingRegister(const std::string& appId) {
    (void)appId; // an identifier at the platform: kept out of the logs
    _calls.push_back("messaging.register");
}

bool DeviceServices::messagingHandleOpenUrl(const std::string& url) {
    (void)url;
    _calls.push_back("messaging.handleOpenUrl");
    return false;
}

// The order is fixed. After this call, serviceCalls() lists "analytics.start",
// "analytics.crashReports", "analytics.refresh" and "messaging.register", plus any earlier calls.
void DeviceServices::startOutsideServices() {
    analyticsStart(_settings.analyticsKey, 1, "Apple");
    analyticsEnableCrashReports(true);
    analyticsRefreshOnlineConfig();
    messagingRegister(_settings.messagingAppId);
}

} // namespace gale::bridge
