#include "platform/views/LinuxMoviePlayer.h"

#include "core/Log.h"
#include "platform/views/ViewOverlay.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/GLView.h"
#include "scene/Sprite.h"

#include <algorithm>

namespace gale {

using ui::MoviePlaybackState;
using ui::MovieScalingMode;

std::unique_ptr<LinuxMoviePlayer> LinuxMoviePlayer::create(const std::string& path) {
    auto decoder = MovieDecoder::open(path);
    if (!decoder) {
        return nullptr;
    }
    return std::unique_ptr<LinuxMoviePlayer>(new LinuxMoviePlayer(std::move(decoder)));
}

LinuxMoviePlayer::LinuxMoviePlayer(std::unique_ptr<MovieDecoder> decoder) : _decoder(std::move(decoder)) {}

LinuxMoviePlayer::~LinuxMoviePlayer() { removeFromView(); }

void LinuxMoviePlayer::addToView() {
    if (_afterDrawListener) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _afterUpdateListener = dispatcher->addCustomEventListener("director_after_update",
                                                              [this](EventCustom*) { afterUpdate(); });
    _afterDrawListener = dispatcher->addCustomEventListener("director_after_draw",
                                                            [this](EventCustom*) { afterDraw(); });
}

void LinuxMoviePlayer::removeFromView() {
    if (!_afterDrawListener) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(_afterUpdateListener);
    dispatcher->removeEventListener(_afterDrawListener);
    _afterUpdateListener = nullptr;
    _afterDrawListener = nullptr;
}

void LinuxMoviePlayer::setFrame(const Rect& frame) {
    _frame = frame;
    layoutSprite();
}

void LinuxMoviePlayer::setScalingMode(MovieScalingMode mode) {
    _scaling = mode;
    layoutSprite();
}

void LinuxMoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/) {
    _fullscreen = fullscreen;
    layoutSprite();
}

void LinuxMoviePlayer::setState(MoviePlaybackState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    if (_stateDidChange) {
        _stateDidChange();
    }
}

void LinuxMoviePlayer::setCurrentPlaybackTime(double seconds) {
    _time = std::max(0.0, seconds);
    if (_decoder->seek(_time)) {
        _shownFrameTime = -1.0;
        uploadFrame();
    }
}

void LinuxMoviePlayer::play() {
    if (_state == MoviePlaybackState::PLAYING) {
        return;
    }
    if (_state == MoviePlaybackState::STOPPED || _decoder->finished()) {
        setCurrentPlaybackTime(0.0);
    }
    setState(MoviePlaybackState::PLAYING);
}

void LinuxMoviePlayer::pause() {
    if (_state == MoviePlaybackState::PLAYING) {
        setState(MoviePlaybackState::PAUSED);
    }
}

void LinuxMoviePlayer::stop() {
    _time = 0.0;
    setState(MoviePlaybackState::STOPPED);
}

void LinuxMoviePlayer::afterUpdate() {
    if (_state != MoviePlaybackState::PLAYING) {
        return;
    }
    _time += Director::getInstance()->getDeltaTime();
    const bool more = _decoder->advanceTo(_time);
    uploadFrame();
    if (!more && _decoder->finished()) {
        // Reported while still playing, so the owner hears "completed"; the player then rests stopped.
        if (_didFinish) {
            _didFinish();
        }
        setState(MoviePlaybackState::STOPPED);
    }
}

void LinuxMoviePlayer::uploadFrame() {
    const auto& pixels = _decoder->pixels();
    if (pixels.empty() || _decoder->frameTime() == _shownFrameTime) {
        return;
    }
    const int width = _decoder->width();
    const int height = _decoder->height();
    bool ok = false;
    if (!_texture) {
        _texture = RefPtr<Texture2D>::adopt(new Texture2D());
        ok = _texture->initWithData(pixels.data(), static_cast<std::int64_t>(pixels.size()), PixelFormat::RGBA8888,
                                    width, height, Size(static_cast<float>(width), static_cast<float>(height)));
        if (ok) {
            _sprite = RefPtr<Sprite>(Sprite::createWithTexture(_texture.get()));
            ok = _sprite != nullptr;
        }
        if (!ok) {
            log("LinuxMoviePlayer: cannot make a texture of %d x %d for the video", width, height);
            _texture = nullptr;
            return;
        }
        _sprite->setAnchorPoint(Vec2::ZERO);
        layoutSprite();
    } else {
        ok = _texture->updateWithData(pixels.data(), 0, 0, width, height);
    }
    if (ok) {
        _shownFrameTime = _decoder->frameTime();
    }
}

void LinuxMoviePlayer::layoutSprite() {
    if (!_sprite || Director::getInstance()->getOpenGLView() == nullptr) {
        return;
    }
    const Rect box = views::sceneRectForViewFrame(_frame, _fullscreen);
    const float boxWidth = box.size.width;
    const float boxHeight = box.size.height;
    const float videoWidth = static_cast<float>(_decoder->width());
    const float videoHeight = static_cast<float>(_decoder->height());
    float scaleX = boxWidth / videoWidth;
    float scaleY = boxHeight / videoHeight;
    if (_scaling == MovieScalingMode::ASPECT_FIT) {
        scaleX = scaleY = std::min(scaleX, scaleY);
    } else if (_scaling == MovieScalingMode::ASPECT_FILL) {
        scaleX = scaleY = std::max(scaleX, scaleY);
    }
    _sprite->setScale(scaleX, scaleY);
    _sprite->setPosition(Vec2(box.origin.x + (boxWidth - videoWidth * scaleX) / 2.0f,
                              box.origin.y + (boxHeight - videoHeight * scaleY) / 2.0f));
}

void LinuxMoviePlayer::afterDraw() {
    if (_hidden || !_sprite || _shownFrameTime < 0.0) {
        return;
    }
    views::drawOverlay(_sprite.get());
}

std::unique_ptr<ui::MoviePlayer> LinuxMoviePlayerFactory::createPlayer(const std::string& url,
                                                                       ui::MovieSourceType source) {
    if (source == ui::MovieSourceType::STREAMING) {
        log("LinuxMoviePlayer: network streams are not played here (\"%s\")", url.c_str());
        return nullptr;
    }
    return LinuxMoviePlayer::create(url);
}

} // namespace gale
