/*
 * Maps each file path to one buffer id in the sound engine, loading on first request and reusing
 * ids given back by a release or by a failed load.
 */
#include "audio/GSBufferManager.h"

#include "audio/GSAudioTypes.h"
#include "audio/GSSoundEngine.h"

GSBufferManager::GSBufferManager(GSSoundEngine* soundEngine) : _soundEngine(soundEngine) {
    _loadedBuffers.reserve(64);
}

int GSBufferManager::bufferForFile(const std::string& filePath, bool create) {
    if (auto it = _loadedBuffers.find(filePath); it != _loadedBuffers.end()) {
        return it->second;
    }
    if (!create) {
        return kGSBufferNone;
    }
    // A freed id is taken before a new one: after 0, 1 and 2 are handed out and 1 is released, the
    // next new file gets 1 and the one after gets 3.
    int id;
    if (!_freedBuffers.empty()) {
        id = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        id = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(id, filePath)) {
        _loadedBuffers.emplace(filePath, id);
        return id;
    }
    // The path is not recorded, so a retry of the same file takes this id again.
    _freedBuffers.push_back(id);
    return kGSBufferNone;
}

void GSBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto it = _loadedBuffers.find(filePath);
    if (it == _loadedBuffers.end()) {
        return;
    }
    int id = it->second;
    _soundEngine->unloadBuffer(id);
    _loadedBuffers.erase(it);
    _freedBuffers.push_back(id);
}
