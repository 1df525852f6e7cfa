/*
 * Prepares each audio test and tears it down. Both outputs go to loopback devices, the shared
 * session is reset and its sleep made a no-op, the audio fixtures become the only search path, and
 * every log line is kept so that logged() can search it.
 */
#include "AudioTestSupport.h"

#include "audio/GSAudioManager.h"
#include "audio/GSAudioSession.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "audio/PlatformAudioEngine.h"
#include "core/Log.h"
#include "core/FileUtils.h"
#include "support/TestSupport.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace gale::test {

std::string audioFixture(const std::string& name) {
    return fixturePath("audio/" + name);
}

void AudioTest::SetUp() {
    GSSoundEngine::setOutput(loopbackOutput());
    GSMusicPlayer::setOutput(loopbackOutput());
    GSAudioSession::sharedInstance().reset();
    GSAudioSession::sharedInstance().setSleepFunction([](double) {});
    FileUtils::getInstance()->setSearchPaths({fixturePath("audio")});
    gale::detail::setLogObserver([this](std::string_view line) { _log.emplace_back(line); });
}

// Clearing the current context last means the next test starts with none, whatever the torn-down
// parts left current.
void AudioTest::TearDown() {
    PlatformAudioEngine::end();
    GSAudioManager::end();
    GSMusicPlayer::releaseOutput();
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
    }
    gale::detail::setLogObserver(nullptr);
    FileUtils::getInstance()->setSearchPaths({});
}

// Matches substrings, so logged("Audio: ") is true for any line that contains that prefix
// anywhere.
bool AudioTest::logged(std::string_view text) const {
    return std::any_of(_log.begin(), _log.end(),
                       [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace gale::test
