// The director's statistics display: frame rate (with seconds per frame), draw calls and vertices,
// three label atlases over the built-in digit strip, drawn in the lower-left corner of the visible
// area after the scene. Texts change only when their values do (the frame rate at most every 0.1 s).
#include "scene/Director.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/text/AtlasNode.h"
#include "scene/text/internal/StatsDigits.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace gale {

namespace {

// The texture cache key under which the decoded digit strip is stored. A rebuild removes it first,
// so the next addImage decodes the strip again instead of reusing the old texture.
constexpr const char* kFPSImageKey = "/ge_fps_images";
// The size in pixels of one character cell of the digit strip, given to every label's
// initWithString.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;

} // namespace

// The member is nulled through std::exchange before its reference is dropped, so code that runs
// during the release finds null rather than a dying label. Absent labels are skipped, so calling
// this twice does nothing the second time.
void Director::releaseStatsLabels() {
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label) {
            std::exchange(*label, nullptr)->release();
        }
    }
}

// When labels already exist, their current texts are kept, and the labels, the cached digit
// texture and the file lookups are dropped before rebuilding. Otherwise the placeholder texts seed
// the new labels.
void Director::createStatsLabel() {
    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";
    // The three labels exist together or not at all, because a partial failure below releases all
    // of them. That is why testing only _FPSLabel is enough here.
    if (_FPSLabel) {
        fpsString = _FPSLabel->getString();
        drawBatchString = _drawnBatchesLabel->getString();
        drawVerticesString = _drawnVerticesLabel->getString();
        releaseStatsLabels();
        if (_context.textureCache) {
            _context.textureCache->removeTextureForKey(kFPSImageKey);
        }
        if (FileUtils* fileUtils = FileUtils::getInstance()) {
            fileUtils->purgeCachedEntries();
        }
    }
    // Without a texture cache, the labels stay null. showStats then calls this again on the next
    // frame while the statistics are on.
    if (!_context.textureCache) {
        return;
    }
    // The digit texture is made in RGBA4444. The previous default format is restored on each way
    // out, both after a failed decode and after the labels are made.
    const Texture2D::PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    auto* image = new Image();
    if (!image->initWithImageData(detail::getFPSImageData(), detail::getFPSImageDataLength())) {
        log("Director: cannot decode the statistics digits");
        image->release();
        Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }
    Texture2D* texture = _context.textureCache->addImage(image, kFPSImageKey);
    image->release();

    // The labels ignore the content scale factor and are scaled by its inverse instead. A factor
    // of 2 gives a scale of 0.5.
    const float scale = 1.0f / _context.contentScaleFactor;
    // Returns a label retained by the director, or null. A label whose initialisation fails, or
    // that has no texture because addImage gave none, is not retained here.
    auto makeLabel = [&](const std::string& text) -> LabelAtlas* {
        LabelAtlas* label = LabelAtlas::create();
        label->setIgnoreContentScaleFactor(true);
        if (!texture || !label->initWithString(text, texture, kCellWidth, kCellHeight, '.')) {
            return nullptr;
        }
        label->retain();
        label->setScale(scale);
        return label;
    };
    _FPSLabel = makeLabel(fpsString);
    _drawnBatchesLabel = makeLabel(drawBatchString);
    _drawnVerticesLabel = makeLabel(drawVerticesString);
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);
    // If any one label failed, the ones that succeeded are released too, so showStats keeps seeing
    // null and tries the rebuild again.
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        releaseStatsLabels();
        return;
    }
    // The row spacing in points, truncated to a whole number. A factor of 1 gives 22, 2 gives 11,
    // and 1.5 gives 14 (from 14.67). The rows stack upward from the visible origin: frame rate at
    // the bottom, draw calls above it, vertices on top.
    const float spacing = static_cast<float>(static_cast<int>(22.0f / _context.contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _drawnVerticesLabel->setPosition(origin + Vec2(0.0f, spacing * 2.0f));
    _drawnBatchesLabel->setPosition(origin + Vec2(0.0f, spacing));
    _FPSLabel->setPosition(origin);
}

void Director::showStats() {
    // Time accumulates even while the display is off, so the first frame-rate text after switching
    // the statistics on is written at once.
    _accumDt += _deltaTime;
    if (_displayStats && !_FPSLabel && _openGLView) {
        createStatsLabel();
    }
    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        return;
    }
    char buffer[64];
    // Exponential smoothing that gives the newest delta a weight of 0.1. Starting at 0.016, a
    // 0.033 s frame gives 0.0177 s, which is about 56.5 frames per second.
    _smoothedFrameTime = _deltaTime * 0.1f + _smoothedFrameTime * 0.9f;
    _frameRate = 1.0f / _smoothedFrameTime;
    // The smoothing runs every frame, but the frame-rate text changes only after more than 0.1 s
    // has accumulated.
    if (_accumDt > 0.1f) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", _frameRate, _secondsPerFrame);
        _FPSLabel->setString(buffer);
        _accumDt = 0.0f;
    }
    const auto calls = static_cast<std::uint64_t>(_renderer->getDrawnBatches());
    const auto verts = static_cast<std::uint64_t>(_renderer->getDrawnVertices());
    // A label's text is set only when its count differs from the one already shown.
    if (calls != _shownDrawCalls) {
        // The count is right-aligned in six characters: 42 reads "GL calls:    42".
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6" PRIu64, calls);
        _drawnBatchesLabel->setString(buffer);
        _shownDrawCalls = calls;
    }
    if (verts != _shownVertices) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6" PRIu64, verts);
        _drawnVerticesLabel->setString(buffer);
        _shownVertices = verts;
    }
    // The labels are visited with an identity parent transform, so the positions set in
    // createStatsLabel are used as they are.
    const Mat4& identity = Mat4::IDENTITY;
    _drawnVerticesLabel->visit(_renderer, identity, 0);
    _drawnBatchesLabel->visit(_renderer, identity, 0);
    _FPSLabel->visit(_renderer, identity, 0);
}

void Director::calculateMPF() {
    // The smoothed value is the time since _lastUpdate, weighted 0.1 against the previous result.
    // Spending 0.010 s after a previous 0.020 s gives 0.019 s. Both members then hold that value,
    // and the next call smooths from it.
    const float spent = std::chrono::duration<float>(now() - _lastUpdate).count();
    _secondsPerFrame = spent * 0.1f + _smoothedSecondsPerFrame * 0.9f;
    _smoothedSecondsPerFrame = _secondsPerFrame;
}

} // namespace gale
