// Shared pieces of the text tests: a headless director with a GL view, a log recorder, the DejaVu
// fonts, and a TrueType back end with fixed metrics that drives the atlas packer without FreeType.
#pragma once

#include "core/Log.h"
#include "scene/text/FontFreeType.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gale::test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/// The log lines written while it lives.
class LogRecorder {
public:
    LogRecorder() {
        detail::setLogObserver([this](std::string_view line) { _lines.emplace_back(line); });
    }
    ~LogRecorder() { detail::setLogObserver({}); }
    bool contains(const std::string& text) const {
        for (const std::string& line : _lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::size_t count() const { return _lines.size(); }

private:
    std::vector<std::string> _lines;
};

/// A director with a GL view of the frame buffer's size, purged after the test.
class TextGLTest : public GLTest {
protected:
    explicit TextGLTest(int width = 64, int height = 64) : GLTest(width, height) {}
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        beforeDirector();
        _director = startDirectorWithGLView(Size(static_cast<float>(width()), static_cast<float>(height())));
        _fixtures = std::filesystem::absolute(fixturePath("fonts")).string() + "/";
    }
    void TearDown() override {
        if (!IsSkipped()) {
            purgeDirector();
        }
        GLTest::TearDown();
    }
    /// Runs with the context current, before the director is made.
    virtual void beforeDirector() {}
    std::string fixture(const std::string& name) const { return _fixtures + name; }

    FrameDriver _driver;
    Director* _director = nullptr;
    std::string _fixtures;
};

/// A TrueType back end whose every letter is a solid glyphWidth x glyphHeight image with an advance
/// of glyphWidth; U+0020 has no image.
class FakeFont : public FontFreeType {
public:
    /// Owned by the caller until createFontAtlas hands it to the atlas.
    FakeFont(int glyphWidth, int glyphHeight, int lineHeight, int ascender)
        : FontFreeType(false, 0), _glyphWidth(glyphWidth), _glyphHeight(glyphHeight), _lineHeight(lineHeight),
          _ascender(ascender), _image(static_cast<std::size_t>(glyphWidth * glyphHeight), 0xFF) {
        setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    }

    int getFontMaxHeight() const override { return _lineHeight; }
    int getFontAscender() const override { return _ascender; }
    const unsigned char* getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance) override {
        xAdvance = _glyphWidth;
        if (ch == u' ') {
            outWidth = outHeight = 0;
            outRect = Rect();
            return nullptr;
        }
        outWidth = _glyphWidth;
        outHeight = _glyphHeight;
        outRect = Rect(0.0f, static_cast<float>(-_ascender), static_cast<float>(_glyphWidth),
                       static_cast<float>(_glyphHeight));
        return _image.data();
    }

private:
    int _glyphWidth;
    int _glyphHeight;
    int _lineHeight;
    int _ascender;
    std::vector<unsigned char> _image;
};

/// n distinct letters from U+4E00 on.
inline std::u16string distinctLetters(int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) {
        text.push_back(static_cast<char16_t>(0x4E00 + i));
    }
    return text;
}

} // namespace gale::test
