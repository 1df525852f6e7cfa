// GLRecorder - swaps the renderer's GL function table for wrappers that record each call as a line
// of text ("bindTexture 3553 7") and, when asked, forward it to the real GL. Restores the table on
// destruction. One recorder at a time.
#pragma once

#include <string>
#include <vector>

namespace gale::test {

class GLRecorder {
public:
    /// forward: also make the real GL call (needs a current context).
    explicit GLRecorder(bool forward);
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    const std::vector<std::string>& calls() const { return _calls; }
    /// Calls whose text starts with the prefix.
    int count(const std::string& prefix) const;
    void clear() { _calls.clear(); }

    void record(std::string call) { _calls.push_back(std::move(call)); }
    bool forwards() const { return _forward; }

private:
    bool _forward;
    std::vector<std::string> _calls;
};

} // namespace gale::test
