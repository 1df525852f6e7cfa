// SoundCalls - what the recording sound backend heard, as short lines a test compares: "op name" with
// the resource name relative to the resource folder ("playEffect sfx/jump.mp3", "playBackgroundMusic
// bg.mp3 loop", "setBackgroundMusicVolume 0.5", "stopBackgroundMusic").
#pragma once

#include "support/RecordingSoundBackend.h"

#include <cstdio>
#include <string>
#include <vector>

namespace game::test {

inline std::vector<std::string> soundCalls(const gale::test::RecordingSoundBackend& backend,
                                           const std::string& prefix = "") {
    const std::string root = GALE_RESOURCE_DIR "/";
    std::vector<std::string> lines;
    for (const auto& call : backend.calls()) {
        if (call.op.rfind(prefix, 0) != 0) {
            continue;
        }
        std::string line = call.op;
        if (!call.path.empty()) {
            line += " " + (call.path.rfind(root, 0) == 0 ? call.path.substr(root.size()) : call.path);
            if (call.loop) {
                line += " loop";
            }
        }
        if (call.op.find("Volume") != std::string::npos) {
            char volume[16];
            std::snprintf(volume, sizeof volume, " %.1f", call.volume);
            line += volume;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace game::test
