/*
 * ParticleSystemQuad draws particles as textured quads. It keeps a quad array parallel to the
 * particle array and, as the base class advances each particle, rewrites the quad at
 * _particleIndex with that particle's colour and corners. Draw then submits the first
 * _particleIndex quads as one quad command. Texture coordinates are written into every allocated
 * quad whenever the texture, rect or capacity changes, so they are never set per particle. Each
 * factory builds with nothrow new, runs a single init path and autoreleases the result only when
 * that init succeeds.
 */
#include "scene/particles/ParticleSystemQuad.h"

#include "scene/internal/WhiteTexture.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"
#include "scene/sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace gale {

namespace {

// Hands a freshly built system to the autorelease pool when init succeeded; otherwise it releases
// the system, so a failed create returns nullptr without leaking. A failed allocation (null
// system) also returns nullptr.
template <class T>
T* finish(T* system, bool ok) {
    if (system && ok) {
        system->autorelease();
        return system;
    }
    if (system) {
        system->release();
    }
    return nullptr;
}

// A colour component in 0..1 as a byte, truncated; drift past either end (or NaN) is held in range.
inline std::uint8_t toByte(float v) {
    const float scaled = v * 255.0f;
    // The negated test also sends NaN to 0. For example, 0.5 scales to 127.5 and truncates to 127,
    // while 1.2 scales to 306 and is held at 255.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}


} // namespace

ParticleSystemQuad* ParticleSystemQuad::create() {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    // The && stops init from running on a null allocation.
    return finish(system, system && system->init());
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    return finish(system, system && system->initWithFile(plistFile));
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    return finish(system, system && system->initWithDictionary(dictionary));
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    return finish(system, system && system->initWithTotalParticles(numberOfParticles));
}

bool ParticleSystemQuad::allocMemory(int capacity) {
    // The trailing () zero-initialises every quad. _quads is replaced only on success, so a
    // failure leaves the old array in place.
    std::unique_ptr<V3F_C4B_T2F_Quad[]> quads(new (std::nothrow) V3F_C4B_T2F_Quad[static_cast<std::size_t>(capacity)]());
    if (!quads) {
        log("ParticleSystemQuad: no memory for %d quads", capacity);
        return false;
    }
    _quads = std::move(quads);
    return true;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // The quads are sized to the same count as the particles, so quad slots cover the whole
    // particle capacity.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles) || !allocMemory(numberOfParticles)) {
        return false;
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP));
    // Does nothing until a texture is set; setTexture fills the coordinates later.
    updateTexCoords();
    return true;
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles < 0 || totalParticles > kMaxParticles) {
        log("ParticleSystemQuad: capacity %d is outside 0..%d", totalParticles, kMaxParticles);
        return;
    }
    // Growing allocates both new arrays before committing anything, so a failure leaves the old
    // buffers and count untouched. Live particles are dropped because the new arrays start zeroed.
    // Shrinking only lowers the count and keeps the larger buffers.
    if (totalParticles > _allocatedParticles) {
        std::unique_ptr<Particle[]> particles(new (std::nothrow) Particle[static_cast<std::size_t>(totalParticles)]());
        if (!particles || !allocMemory(totalParticles)) {
            log("ParticleSystemQuad: no memory for %d particles", totalParticles);
            return;
        }
        _particles = std::move(particles);
        _particleCount = 0;
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        updateTexCoords();
    } else {
        _totalParticles = totalParticles;
    }
    // Emits enough to fill capacity over one lifetime: 200 particles with a life of 4 gives 50 per
    // second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    const Size size = texture ? texture->getContentSize() : Size();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The texture is replaced only when either side is null or the names differ, but the rect is
    // always reapplied.
    if (!_texture || !texture || texture->getName() != _texture->getName()) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture) {
        const Size size = _texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The rect is converted from points to pixels, because the divisors below are the texture's
    // pixel size. At scale 2, a 32-point-wide rect on a 128-pixel texture gives right = 64/128 =
    // 0.5.
    const float scale = SceneContext::contentScale(_sceneContext);
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    if (wide <= 0 || high <= 0 || !_quads) {
        return;
    }
    const float left = rect.origin.x / wide;
    // Bottom corners take the larger v (origin plus height) and top corners take the origin's v.
    const float bottom = rect.origin.y / high + rect.size.height / high;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    // Every allocated quad is written, not just the live ones, so a slot already has its
    // coordinates when it is first used.
    for (int i = 0; i < _allocatedParticles; ++i) {
        V3F_C4B_T2F_Quad& quad = _quads[static_cast<std::size_t>(i)];
        quad.bl.texCoords = Tex2F{left, bottom};
        quad.br.texCoords = Tex2F{right, bottom};
        quad.tl.texCoords = Tex2F{left, top};
        quad.tr.texCoords = Tex2F{right, top};
    }
}

void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition) {
    // Writes the quad at _particleIndex rather than the particle's own slot; draw later submits
    // quads 0 to _particleIndex-1.
    V3F_C4B_T2F_Quad& quad = _quads[static_cast<std::size_t>(_particleIndex)];
    const Color4F& c = particle->color;
    // In premultiplied form, r = 1 with a = 0.5 becomes bytes 127 and 127.
    const Color4B color = _opacityModifyRGB
                              ? Color4B(toByte(c.r * c.a), toByte(c.g * c.a), toByte(c.b * c.a), toByte(c.a))
                              : Color4B(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;

    const float h = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // An unrotated particle skips the trigonometry and uses axis-aligned corners.
    if (particle->rotation != 0) {
        // Degrees are negated into radians. At 90°, cr = 0 and sr = -1, so corner(h, -h) lands at
        // (x - h, y - h).
        const float r = -particle->rotation * 3.14159265358979323846f / 180.0f;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        auto corner = [&](float u, float v) { return Vec3(x + u * cr - v * sr, y + u * sr + v * cr, 0); };
        quad.bl.vertices = corner(-h, -h);
        quad.br.vertices = corner(h, -h);
        quad.tr.vertices = corner(h, h);
        quad.tl.vertices = corner(-h, h);
    } else {
        quad.bl.vertices = Vec3(x - h, y - h, 0);
        quad.br.vertices = Vec3(x + h, y - h, 0);
        quad.tl.vertices = Vec3(x - h, y + h, 0);
        quad.tr.vertices = Vec3(x + h, y + h, 0);
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // With no quads written there is nothing to draw.
    if (!renderer || _particleIndex < 1) {
        return;
    }
    Texture2D* texture = _texture.get();
    if (!texture) {
        // An untextured system draws with a white texture that is fetched once and then cached on
        // the node.
        if (!_whiteTexture) {
            _whiteTexture = detail::whiteTexture(_sceneContext);
        }
        texture = _whiteTexture.get();
        if (!texture) {
            return;
        }
    }
    // The command is a member passed by address, and it reads the first _particleIndex quads
    // straight from _quads.
    _quadCommand.init(_globalZOrder, texture->getName(), getGLProgramState(), _blendFunc, _quads.get(), _particleIndex,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

std::string ParticleSystemQuad::getDescription() const {
    char text[96];
    // snprintf cuts the text off at 95 characters.
    std::snprintf(text, sizeof text, "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", getTag(), _totalParticles);
    return text;
}

} // namespace gale
