// GSBufferManager - sound files to sound-engine buffer ids, keyed by full path. Ids are handed out
// 0, 1, 2, ... and freed ids are reused last-freed first. Main thread only; the engine it loads into
// is borrowed and must outlive it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class GSSoundEngine;

/// One file for the background loader.
struct GSBufferLoadRequest {
    std::string filePath;
    int soundId = 0;
};

class GSBufferManager {
public:
    explicit GSBufferManager(GSSoundEngine* soundEngine);

    /// The id of the loaded file; with `create`, loads it first when needed. kGSBufferNone when it is
    /// not loaded (or fails to load: the id is given back and the next call tries the file again).
    int bufferForFile(const std::string& filePath, bool create);
    /// Unloads the file's buffer and frees its id; a file never loaded is ignored.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers; // a stack: the last id given back is reused first
    GSSoundEngine* _soundEngine;    // not owned
    int _nextBufferId = 0;
};
