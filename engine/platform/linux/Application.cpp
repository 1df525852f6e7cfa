#include "platform/linux/Application.h"

#include "core/HeapTuning.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/SettingsStorage.h"
#include "core/Spawn.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/GaleAccelerometerDispatcher.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/linux/LinuxDevice.h"
#include "platform/linux/UserDefault.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/sprites/Animation.h"
#include "scene/Director.h"
#include "scene/IMEDispatcher.h"
#include "scene/ObjectFactory.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gale {

namespace {
struct LanguageEntry {
    const char* code;
    int language;
};
constexpr std::array<LanguageEntry, 17> kLanguages = {{
    {"zh", 1}, {"en", 0}, {"fr", 2}, {"it", 3}, {"de", 4}, {"es", 5}, {"nl", 6}, {"ru", 7}, {"ko", 8},
    {"ja", 9}, {"hu", 10}, {"pt", 11}, {"ar", 12}, {"nb", 13}, {"pl", 14}, {"tr", 15}, {"uk", 16},
}};

char g_languageCode[3] = {0, 0, 0};

// The engine's services up to the scene's, made with the application in construction order: the
// frame loop gives the director its GL view before the launch. The file utilities are installed
// before. The program cache builds each program when it is first drawn with, FreeType starts at the
// first font.
void makeEngineServices() {
    AutoreleasePoolManager::makeInstance();
    ScriptEngineManager::makeInstance();
    Configuration::makeInstance();
    GLProgramCache::makeInstance();
    GLProgramStateCache::makeInstance();
    ObjectFactory::makeInstance();
    Director::makeInstance();
    IMEDispatcher::makeInstance();
    AnimationCache::makeInstance();
    SpriteFrameCache::makeInstance();
    FNTConfigurationCache::makeInstance();
    FreeTypeLibrary::makeInstance();
}

// The platform's services, made at the launch: the settings store in the data folder chosen by then,
// the accelerometer dispatcher (its sensor opens when a layer switches it on) and the display link.
// The task pool (its threads) is made at its first use, the controller observer by whoever observes
// controllers.
void contributeLaunchServices() {
    Services::contribute(Services::Layer::PLATFORM, [] {
        UserDefault::makeInstance();
        GaleAccelerometerDispatcher::makeInstance();
        GaleDirectorCaller::sharedDirectorCaller();
    });
}
} // namespace

Application::Application() {
    // The frame loop starts from here: keep the heap the GL driver frees inside each draw instead
    // of returning it to the kernel and faulting it back in on the next frame.
    tuneHeapForFrames();
    // From here every file read resolves in the resource folder and writes go to the data folder.
    FileUtils::setInstance(new FileUtilsApple());
    Device::installBackend(new LinuxDevice());
    // The settings store is made at the launch, in the data folder chosen by then.
    SettingsStorage::setProvider([]() -> SettingsStorage* { return UserDefault::getInstance(); });
    makeEngineServices();
    contributeLaunchServices();
}

// The services of the application's stage end with ApplicationProtocol, in reverse construction order.
Application::~Application() { SettingsStorage::setProvider(nullptr); }

Application* Application::getInstance() { return dynamic_cast<Application*>(ApplicationProtocol::getInstance()); }

int Application::run() {
    Services::makeAll();
    if (!applicationDidFinishLaunching()) {
        log("Application: the launch failed");
        return 1;
    }
    GaleDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double interval) {
    GaleDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

std::string Application::preferredLanguageCode() {
    std::string identifier;
    if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
        identifier = std::string_view(languages).substr(0, std::string_view(languages).find(':'));
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!identifier.empty()) {
            break;
        }
        if (const char* value = std::getenv(name); value && *value) {
            identifier = value;
        }
    }
    const std::size_t end = identifier.find_first_of("_-.@");
    std::string code = identifier.substr(0, end);
    for (char& c : code) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.empty() || code == "c" || code == "posix") {
        return "en";
    }
    return code;
}

int Application::getCurrentLanguage() {
    const std::string code = preferredLanguageCode();
    for (const LanguageEntry& entry : kLanguages) {
        if (code == entry.code) {
            return entry.language;
        }
    }
    return 0;
}

const char* Application::getCurrentLanguageCode() {
    const std::string code = preferredLanguageCode();
    // Two letters and the terminator fill the buffer; a longer code keeps its first two.
    std::strncpy(g_languageCode, code.c_str(), 2);
    g_languageCode[2] = '\0';
    return g_languageCode;
}

int Application::getTargetPlatform() { return 4; }

bool Application::openURL(const std::string& url) {
    const bool allowed = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (!allowed) {
        log("Application: [%s] not opened: only http, https and mailto links are", url.c_str());
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (spawnProgram(pid, argv) != 0) {
        log("Application: [%s] cannot start xdg-open", url.c_str());
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace gale
