/*
 * Runs a CPU particle emitter: particles live in a fixed array whose first _particleCount slots
 * are alive, new ones are appended and a dead one is replaced by the last live one. Setup goes
 * through initWithFile or initWithDictionary to initWithTotalParticles for the array, then reads
 * the emitter settings and loads the texture from a file or from embedded base64, compressed image
 * data. While the node is in a running scene, update emits at _emissionRate, ages and moves each
 * particle under gravity or radius rules, and hands its drawn position to updateQuadWithParticle.
 * stopSystem and resetSystem only change the emission state and ages that update reads.
 */
#include "scene/particles/ParticleSystem.h"

#include "core/Base64.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Mat4.h"
#include "core/ZipUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace gale {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A fresh draw in [-1, 1] from the process-wide rand generator.
inline float randomMinus1To1() {
    return 2.0f * (static_cast<float>(std::rand()) * (1.0f / 2147483648.0f)) - 1.0f;
}

inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

const Value& valueFor(const ValueMap& dict, const char* key) {
    // Missing keys read as a default-constructed Value, so a setting a file leaves out comes out
    // as whatever asInt, asFloat, asString or asBool give for it.
    static const Value none;
    auto it = dict.find(key);
    return it == dict.end() ? none : it->second;
}
int intFor(const ValueMap& dict, const char* key) { return valueFor(dict, key).asInt(); }
float floatFor(const ValueMap& dict, const char* key) { return valueFor(dict, key).asFloat(); }

// A float from a file truncated towards zero, held to the int range (NaN reads as 0).
int truncated(float v) {
    // Example: 770.9 gives 770, -3.7 gives -3, 3e9 gives the int maximum and -3e9 the int minimum;
    // the negated test also catches NaN.
    if (!(v > -2147483648.0f)) {
        return v < 0 ? std::numeric_limits<int>::min() : 0;
    }
    return v < 2147483648.0f ? static_cast<int>(v) : std::numeric_limits<int>::max();
}

// FNV-1a over the embedded image text: the cache key of the texture made from it.
std::uint64_t hashBytes(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

} // namespace

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plistFile));
    if (dict.empty()) {
        log("ParticleSystem: cannot read a particle property list from \"%s\"", plistFile.c_str());
        return false;
    }
    // The directory part keeps its trailing slash, so fx/fire.plist gives fx/ and a bare name
    // gives an empty one; loadTexture resolves the texture name against it.
    const std::string::size_type slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dict, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& dirname) {
    // maxParticles both sizes the array and sets the total, so it also fixes _emissionRate below.
    if (!initWithTotalParticles(intFor(dict, "maxParticles"))) {
        return false;
    }
    _configName = valueFor(dict, "configName").asString();
    _angle = floatFor(dict, "angle");
    _angleVariance = floatFor(dict, "angleVariance");
    _duration = floatFor(dict, "duration");
    // Files with a config name have this read as a float and truncated, others as an int; either
    // way the result is stored as an unsigned GL blend factor.
    _blendFunc.src = static_cast<std::uint32_t>(_configName.empty() ? intFor(dict, "blendFuncSource")
                                                                    : truncated(floatFor(dict, "blendFuncSource")));
    _blendFunc.dst = static_cast<std::uint32_t>(intFor(dict, "blendFuncDestination"));
    _startColor = {floatFor(dict, "startColorRed"), floatFor(dict, "startColorGreen"), floatFor(dict, "startColorBlue"),
                   floatFor(dict, "startColorAlpha")};
    _startColorVariance = {floatFor(dict, "startColorVarianceRed"), floatFor(dict, "startColorVarianceGreen"),
                           floatFor(dict, "startColorVarianceBlue"), floatFor(dict, "startColorVarianceAlpha")};
    _endColor = {floatFor(dict, "finishColorRed"), floatFor(dict, "finishColorGreen"), floatFor(dict, "finishColorBlue"),
                 floatFor(dict, "finishColorAlpha")};
    _endColorVariance = {floatFor(dict, "finishColorVarianceRed"), floatFor(dict, "finishColorVarianceGreen"),
                         floatFor(dict, "finishColorVarianceBlue"), floatFor(dict, "finishColorVarianceAlpha")};
    _startSize = floatFor(dict, "startParticleSize");
    _startSizeVariance = floatFor(dict, "startParticleSizeVariance");
    _endSize = floatFor(dict, "finishParticleSize");
    _endSizeVariance = floatFor(dict, "finishParticleSizeVariance");
    // The source position becomes the node's position; _sourcePosition, which initParticle adds to
    // each particle's start, is not set here.
    setPosition(floatFor(dict, "sourcePositionx"), floatFor(dict, "sourcePositiony"));
    _positionVariance = Vec2(floatFor(dict, "sourcePositionVariancex"), floatFor(dict, "sourcePositionVariancey"));
    _startSpin = floatFor(dict, "rotationStart");
    _startSpinVariance = floatFor(dict, "rotationStartVariance");
    _endSpin = floatFor(dict, "rotationEnd");
    _endSpinVariance = floatFor(dict, "rotationEndVariance");

    // Only types 0 (gravity) and 1 (radius) are accepted; any other value fails the whole init.
    const int mode = intFor(dict, "emitterType");
    if (mode == 0) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(floatFor(dict, "gravityx"), floatFor(dict, "gravityy"));
        _speed = floatFor(dict, "speed");
        _speedVariance = floatFor(dict, "speedVariance");
        _radialAcceleration = floatFor(dict, "radialAcceleration");
        _radialAccelerationVariance = floatFor(dict, "radialAccelVariance");
        _tangentialAcceleration = floatFor(dict, "tangentialAcceleration");
        _tangentialAccelerationVariance = floatFor(dict, "tangentialAccelVariance");
        _rotationIsDirection = valueFor(dict, "rotationIsDir").asBool();
    } else if (mode == 1) {
        _emitterMode = Mode::RADIUS;
        // Files that name their configuration store these three as whole numbers.
        auto number = [&](const char* key) {
            return _configName.empty() ? floatFor(dict, key) : static_cast<float>(intFor(dict, key));
        };
        _startRadius = number("maxRadius");
        _startRadiusVariance = floatFor(dict, "maxRadiusVariance");
        _endRadius = number("minRadius");
        _endRadiusVariance = floatFor(dict, "minRadiusVariance");
        _rotatePerSecond = number("rotatePerSecond");
        _rotatePerSecondVariance = floatFor(dict, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown emitterType %d", mode);
        return false;
    }
    _life = floatFor(dict, "particleLifespan");
    _lifeVariance = floatFor(dict, "particleLifespanVariance");
    // Example: 150 particles living 3 seconds gives 50 particles per second, so the pool fills in
    // about one lifetime.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // It stays false when no texture loads; setTexture recomputes it otherwise.
    _opacityModifyRGB = false;
    if (!loadTexture(dict, dirname)) {
        return false;
    }
    auto flip = dict.find("yCoordFlipped");
    // A missing key means 1, an unflipped y; update multiplies every vertical step by this value.
    _yFlip = flip == dict.end() ? 1 : flip->second.asInt();
    return true;
}

bool ParticleSystem::loadTexture(const ValueMap& dict, const std::string& dirname) {
    std::string textureName = valueFor(dict, "textureFileName").asString();
    // Example with dirname fx/: images/fire.png becomes fx/fire.png, fire.png becomes fx/fire.png,
    // and fx/fire.png stays as it is.
    const std::string::size_type slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        if (!dirname.empty() && dirname != textureName.substr(0, slash + 1)) {
            textureName = dirname + textureName.substr(slash + 1);
        }
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }
    TextureCache* cache = SceneContext::textures(_sceneContext);
    if (!textureName.empty() && cache) {
        FileUtils* files = FileUtils::getInstance();
        // Popup notification is switched off only around the cache lookup and put back to its
        // earlier value, since a missing file here falls through to the embedded data.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
        if (texture) {
            setTexture(texture);
            return true;
        }
    }
    const std::string encoded = valueFor(dict, "textureImageData").asString();
    // Having neither a file texture nor embedded data is not an error: the system runs without a
    // texture.
    if (encoded.empty()) {
        return true;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<unsigned>(encoded.size()), &decoded);
    // decoded is freed on this path too in case base64Decode set it.
    if (decodedLength <= 0 || !decoded) {
        std::free(decoded);
        log("ParticleSystem: textureImageData is not base64");
        return false;
    }
    // inflateMemory refuses output past ZipUtils::kMaxInflatedSize, so a small file cannot claim more.
    unsigned char* inflated = nullptr;
    const ssize_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
    std::free(decoded);
    if (inflatedLength <= 0 || !inflated) {
        std::free(inflated);
        log("ParticleSystem: textureImageData does not inflate");
        return false;
    }
    // The image is released on failure and again once the cache has made its texture from it.
    auto* image = new (std::nothrow) Image();
    const bool imageOk = image && image->initWithImageData(inflated, inflatedLength);
    std::free(inflated);
    if (!imageOk || !cache) {
        if (image) {
            image->release();
        }
        log("ParticleSystem: textureImageData is not an image");
        return false;
    }
    // Keyed by the data itself: embedded images of different files never share a texture, and the
    // same image embedded twice is one texture.
    char key[40];
    // The key text is 18 characters plus 16 hex digits and a terminator, 35 bytes in the 40-byte
    // buffer; it is appended to the resolved texture name, which may be empty.
    std::snprintf(key, sizeof key, "#textureImageData:%016llx", static_cast<unsigned long long>(hashBytes(encoded)));
    Texture2D* texture = cache->addImage(image, textureName + key);
    image->release();
    if (!texture) {
        log("ParticleSystem: cannot make a texture of textureImageData");
        return false;
    }
    setTexture(texture);
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // Negative or oversized capacities fail before allocation; zero is allowed and gives a system
    // that never emits.
    if (numberOfParticles < 0 || numberOfParticles > kMaxParticles) {
        log("ParticleSystem: capacity %d is outside 0..%d", numberOfParticles, kMaxParticles);
        return false;
    }
    // The trailing () value-initialises every particle; on success the new array replaces any
    // earlier one, which the unique_ptr frees.
    std::unique_ptr<Particle[]> particles(new (std::nothrow) Particle[static_cast<std::size_t>(numberOfParticles)]());
    if (!particles) {
        log("ParticleSystem: no memory for %d particles", numberOfParticles);
        return false;
    }
    _particles = std::move(particles);
    _totalParticles = numberOfParticles;
    // _allocatedParticles is the array length; setTotalParticles may later lower _totalParticles
    // but never raises it past this.
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    _particleIndex = 0;
    _active = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _autoRemoveOnFinish = false;
    return true;
}

bool ParticleSystem::addParticle() {
    // The total may have been lowered below the live count: never add past it, nor past the array.
    if (_particleCount >= _totalParticles || _particleCount >= _allocatedParticles) {
        return false;
    }
    // Live particles fill slots 0 to _particleCount - 1, so the new one goes in the first free
    // slot.
    initParticle(&_particles[static_cast<std::size_t>(_particleCount)]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(Particle* p) {
    // Most per-particle values are the setting plus its variance times a fresh draw in [-1, 1]; a
    // negative life is held at 0.
    p->timeToLive = std::max(0.0f, _life + _lifeVariance * randomMinus1To1());
    p->position.x = _sourcePosition.x + _positionVariance.x * randomMinus1To1();
    p->position.y = _sourcePosition.y + _positionVariance.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVariance.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVariance.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVariance.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVariance.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVariance.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVariance.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVariance.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVariance.a * randomMinus1To1());
    const float ttl = p->timeToLive;
    p->color = start;
    // Deltas are per second so the colour reaches its end value as life runs out. Example: alpha
    // from 1 to 0 over 2 seconds gives -0.5 per second.
    p->colorDelta = {(end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                     (end.a - start.a) / ttl};

    const float startSize = std::max(0.0f, _startSize + _startSizeVariance * randomMinus1To1());
    p->size = startSize;
    // The START_SIZE_EQUAL_TO_END_SIZE setting keeps the size fixed for the particle's whole life.
    if (_endSize != START_SIZE_EQUAL_TO_END_SIZE) {
        const float endSize = std::max(0.0f, _endSize + _endSizeVariance * randomMinus1To1());
        p->sizeDelta = (endSize - startSize) / ttl;
    } else {
        p->sizeDelta = 0;
    }

    const float startSpin = _startSpin + _startSpinVariance * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVariance * randomMinus1To1();
    p->rotation = startSpin;
    p->rotationDelta = (endSpin - startSpin) / ttl;

    // The emitter's position at birth is recorded in world space for FREE and in parent space for
    // RELATIVE; other position types leave startPosition as it was, and update ignores it for
    // them.
    if (_positionType == PositionType::FREE) {
        p->startPosition = convertToWorldSpace(Vec2(0, 0));
    } else if (_positionType == PositionType::RELATIVE) {
        p->startPosition = getPosition();
    }

    // The angle setting is in degrees and converted to radians once; it is the launch direction in
    // gravity mode and the starting angle in radius mode.
    const float a = (_angle + _angleVariance * randomMinus1To1()) * kPi / 180.0f;
    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _speed + _speedVariance * randomMinus1To1();
        p->direction = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        p->radialAcceleration = _radialAcceleration + _radialAccelerationVariance * randomMinus1To1();
        p->tangentialAcceleration = _tangentialAcceleration + _tangentialAccelerationVariance * randomMinus1To1();
        if (_rotationIsDirection) {
            // Example: a velocity of (0, 5) gives atan2 of 90 degrees, so the rotation is -90.
            p->rotation = -std::atan2(p->direction.y, p->direction.x) * 180.0f / kPi;
        }
    } else {
        const float startRadius = _startRadius + _startRadiusVariance * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVariance * randomMinus1To1();
        p->radius = startRadius;
        // When the end radius setting is START_RADIUS_EQUAL_TO_END_RADIUS the radius stays fixed.
        p->radiusDelta = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / ttl;
        p->angle = a;
        p->angularSpeed = (_rotatePerSecond + _rotatePerSecondVariance * randomMinus1To1()) * kPi / 180.0f;
    }
}

void ParticleSystem::stopSystem() {
    _active = false;
    // Emission stops, while live particles keep ageing and moving in update until they die.
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0;
    for (int i = 0; i < _particleCount; ++i) {
        // Zero life makes the next update remove every particle alive now, and _elapsed 0 restarts
        // the duration.
        _particles[static_cast<std::size_t>(i)].timeToLive = 0;
    }
    _particleIndex = _particleCount;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // onExit unschedules this update, so a system off the scene neither emits nor ages.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::updateWithNoTime() { update(0.0f); }

void ParticleSystem::update(float dt) {
    if (_active && _emissionRate != 0.0f) {
        // rate is seconds per particle. Example: 50 per second gives 0.02; a 0.05 s frame adds two
        // particles and carries 0.01 into the next frame.
        const float rate = 1.0f / _emissionRate;
        // The counter builds up only while there is room, so a full system does not burst out a
        // backlog once particles die.
        if (_particleCount < _totalParticles) {
            _emitCounter += dt;
            while (_emitCounter > rate && _particleCount < _totalParticles) {
                addParticle();
                _emitCounter -= rate;
            }
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed) {
            stopSystem();
        }
    }

    _particleIndex = 0;
    Vec2 current;
    // current is where the emitter is now, in the same space the particles' startPosition used.
    if (_positionType == PositionType::FREE) {
        current = convertToWorldSpace(Vec2(0, 0));
    } else if (_positionType == PositionType::RELATIVE) {
        current = getPosition();
    }
    // Only the linear part of the world-to-node transform matters: it maps the emitter's movement
    // since a particle's birth into node space, where its translation cancels.
    const Mat4 worldToNode = getWorldToNodeTransform();
    const float* w = worldToNode.m;
    const float yFlip = static_cast<float>(_yFlip);
    const bool gravity = _emitterMode == Mode::GRAVITY;

    while (_particleIndex < _particleCount) {
        Particle* p = &_particles[static_cast<std::size_t>(_particleIndex)];
        p->timeToLive -= dt;
        if (p->timeToLive > 0) {
            if (gravity) {
                Vec2 radial;
                // The radial unit vector points from the emitter origin to the particle and stays
                // zero at the origin, where the length is 0. Example: position (3, 4) gives radial
                // (0.6, 0.8) and tangential (-0.8, 0.6).
                if (p->position.x != 0 || p->position.y != 0) {
                    const float length = std::sqrt(p->position.x * p->position.x + p->position.y * p->position.y);
                    radial = Vec2(p->position.x / length, p->position.y / length);
                }
                const Vec2 tangential(-radial.y, radial.x);
                const float ax =
                    radial.x * p->radialAcceleration + tangential.x * p->tangentialAcceleration + _gravity.x;
                const float ay =
                    radial.y * p->radialAcceleration + tangential.y * p->tangentialAcceleration + _gravity.y;
                p->direction.x += ax * dt;
                p->direction.y += ay * dt;
                p->position.x += p->direction.x * dt;
                // Only the vertical step is multiplied by _yFlip, so a flipped file mirrors motion
                // about the x axis.
                p->position.y += p->direction.y * dt * yFlip;
            } else {
                p->angle += p->angularSpeed * dt;
                p->radius += p->radiusDelta * dt;
                // The position is rebuilt from angle and radius each frame, pointing opposite the
                // angle: angle 0 and radius 10 give (-10, 0).
                p->position.x = -std::cos(p->angle) * p->radius;
                p->position.y = -std::sin(p->angle) * p->radius * yFlip;
            }
            p->color.r += p->colorDelta.r * dt;
            p->color.g += p->colorDelta.g * dt;
            p->color.b += p->colorDelta.b * dt;
            p->color.a += p->colorDelta.a * dt;
            // Colour is not clamped as it changes, but size is held at 0 or above.
            p->size = std::max(0.0f, p->size + p->sizeDelta * dt);
            p->rotation += p->rotationDelta * dt;

            Vec2 newPos = p->position;
            if (_positionType == PositionType::RELATIVE) {
                // The emitter's movement within its parent since the particle's birth is
                // subtracted, so the particle stays put relative to the parent.
                newPos = p->position - (current - p->startPosition);
            } else if (_positionType == PositionType::FREE) {
                // The world-space movement since birth goes through the linear part of the
                // world-to-node matrix, so the particle stays put in the world while the emitter
                // moves.
                const float dx = current.x - p->startPosition.x;
                const float dy = current.y - p->startPosition.y;
                newPos = Vec2(p->position.x - (w[0] * dx + w[4] * dy), p->position.y - (w[1] * dx + w[5] * dy));
            }
            updateQuadWithParticle(p, newPos);
            ++_particleIndex;
        } else {
            // A dead particle is overwritten by the last live one and the index is not advanced,
            // so the moved particle is updated in this same pass; particle order is not kept.
            const int last = _particleCount - 1;
            if (_particleIndex != last) {
                _particles[static_cast<std::size_t>(_particleIndex)] = _particles[static_cast<std::size_t>(last)];
            }
            --_particleCount;
        }
    }

    if (_autoRemoveOnFinish && !_active && _particleCount == 0) {
        unscheduleUpdate();
        if (getParent()) {
            // The parent may hold the last reference: keep this system alive until the frame ends.
            retain();
            autorelease();
            removeFromParentAndCleanup(true);
        }
        return;
    }
    if (isVisible()) {
        postStep();
    }
}

// Empty here: update calls it for each live particle with the position to draw at.
void ParticleSystem::updateQuadWithParticle(Particle*, const Vec2&) {}

// Empty here: update calls it once per frame when the node is visible, after all particles have
// moved.
void ParticleSystem::postStep() {}

void ParticleSystem::setTotalParticles(int totalParticles) {
    // Example: with 150 slots allocated, 500 gives 150 and -5 gives 0; lowering it below the live
    // count only stops new emissions.
    _totalParticles = std::clamp(totalParticles, 0, _allocatedParticles);
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture.get() != texture) {
        _texture = texture;
        updateBlendFunc();
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    // Only a change of either factor recomputes, which may then replace the premultiplied default
    // as below.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

void ParticleSystem::updateBlendFunc() {
    if (!_texture) {
        return;
    }
    _opacityModifyRGB = false;
    // The premultiplied default is kept only for a premultiplied texture, which also makes opacity
    // scale the RGB; a straight-alpha texture gets the non-premultiplied function instead. Any
    // other blend function is left as set.
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE; }

void ParticleSystem::setBlendAdditive(bool additive) {
    // Turning additive off picks the alpha function the texture needs, or the premultiplied one
    // with no texture; unlike setBlendFunc this does not update _opacityModifyRGB.
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

} // namespace gale
