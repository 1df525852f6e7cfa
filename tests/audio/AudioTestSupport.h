// The audio tests' fixture: every test starts with loopback outputs (Loopback.h) and a fresh session.
#pragma once

#include "Loopback.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace gale::test {

/// A full path in tests/fixtures/audio.
std::string audioFixture(const std::string& name);

/// Every test starts with loopback outputs, a fresh audio session and the fixture folder as the resource
/// folder; it ends with the audio engine, manager and music output torn down. Log lines are recorded.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// True when some recorded log line contains `text`.
    bool logged(std::string_view text) const;
    void clearLog() { _log.clear(); }

private:
    std::vector<std::string> _log;
};

} // namespace gale::test
