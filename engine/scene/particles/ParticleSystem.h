// ParticleSystem - a node that emits, moves and retires particles: small squares whose colour, size,
// rotation and position change over their lifetime. Particles live in one array of fixed capacity; a
// frame emits at the emission rate, advances every live particle in gravity or radius mode, and hands
// each one with its display position to updateQuadWithParticle, which ParticleSystemQuad implements.
#pragma once

#include "core/RefPtr.h"
#include "core/Types.h"
#include "core/Value.h"
#include "core/Vec2.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gale {


/// One particle. Position is relative to the emitter; start position is the emitter's reference
/// position at birth (see PositionType).
struct Particle {
    Vec2 position;
    Vec2 startPosition;
    Color4F color;
    Color4F colorDelta;
    float size = 0;
    float sizeDelta = 0;
    float rotation = 0;
    float rotationDelta = 0;
    float timeToLive = 0;
    std::uint32_t atlasIndex = 0;
    // gravity mode
    Vec2 direction; // velocity, points/s
    float radialAcceleration = 0;
    float tangentialAcceleration = 0;
    // radius mode
    float angle = 0;
    float angularSpeed = 0; // radians/s
    float radius = 0;
    float radiusDelta = 0;
};

class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode : std::int32_t { GRAVITY = 0, RADIUS = 1 };
    /// How live particles follow the node: FREE keeps them where they were born in the world,
    /// RELATIVE keeps them where they were born relative to the node's parent, GROUPED moves them
    /// with the node.
    enum class PositionType : std::int32_t { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr int DURATION_INFINITY = -1;
    static constexpr int START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr int START_RADIUS_EQUAL_TO_END_RADIUS = -1;
    /// Largest capacity: the live quads of one system must fit one renderer batch.
    static constexpr int kMaxParticles = 16384;

    ~ParticleSystem() override;

    bool init() override;
    /// Loads the property list at the file name (resolved through FileUtils); false when the file
    /// cannot be read or holds no dictionary, or when initWithDictionary fails.
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    /// Reads the parameters and the texture from the dictionary; a texture file name is looked up
    /// under dirname (the property list's folder, ending in '/', or empty).
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    /// Allocates count zeroed particles (0 to kMaxParticles) and resets the parameters that
    /// depend on them; false, with nothing changed, for a count out of range or no memory.
    virtual bool initWithTotalParticles(int numberOfParticles);

    bool addParticle();
    void initParticle(Particle* particle);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return _particleCount >= _totalParticles; }

    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();
    /// With auto remove, the system leaves its parent once it has stopped emitting and its last
    /// particle has died.
    virtual bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _autoRemoveOnFinish = value; }

    // gravity mode
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& g) { _gravity = g; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float v) { _speed = v; }
    virtual float getSpeedVar() const { return _speedVariance; }
    virtual void setSpeedVar(float v) { _speedVariance = v; }
    virtual float getTangentialAccel() const { return _tangentialAcceleration; }
    virtual void setTangentialAccel(float v) { _tangentialAcceleration = v; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelerationVariance; }
    virtual void setTangentialAccelVar(float v) { _tangentialAccelerationVariance = v; }
    virtual float getRadialAccel() const { return _radialAcceleration; }
    virtual void setRadialAccel(float v) { _radialAcceleration = v; }
    virtual float getRadialAccelVar() const { return _radialAccelerationVariance; }
    virtual void setRadialAccelVar(float v) { _radialAccelerationVariance = v; }
    virtual bool getRotationIsDir() const { return _rotationIsDirection; }
    virtual void setRotationIsDir(bool v) { _rotationIsDirection = v; }
    // radius mode
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float v) { _startRadius = v; }
    virtual float getStartRadiusVar() const { return _startRadiusVariance; }
    virtual void setStartRadiusVar(float v) { _startRadiusVariance = v; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float v) { _endRadius = v; }
    virtual float getEndRadiusVar() const { return _endRadiusVariance; }
    virtual void setEndRadiusVar(float v) { _endRadiusVariance = v; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float v) { _rotatePerSecond = v; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVariance; }
    virtual void setRotatePerSecondVar(float v) { _rotatePerSecondVariance = v; }

    virtual bool isActive() const { return _active; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual int getTotalParticles() const { return _totalParticles; }
    /// Here only stores the count (at most the allocated capacity); ParticleSystemQuad can grow it.
    virtual void setTotalParticles(int totalParticles);

    Texture2D* getTexture() const override { return _texture.get(); }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void updateBlendFunc();

    int getParticleCount() const { return _particleCount; }
    /// Quads written by the last update: the count the next draw uses.
    int getParticleIndex() const { return _particleIndex; }
    const Particle* getParticles() const { return _particles.get(); }
    float getEmitCounter() const { return _emitCounter; }
    float getElapsed() const { return _elapsed; }
    float getDuration() const { return _duration; }
    void setDuration(float v) { _duration = v; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& v) { _sourcePosition = v; }
    const Vec2& getPosVar() const { return _positionVariance; }
    void setPosVar(const Vec2& v) { _positionVariance = v; }
    float getLife() const { return _life; }
    void setLife(float v) { _life = v; }
    float getLifeVar() const { return _lifeVariance; }
    void setLifeVar(float v) { _lifeVariance = v; }
    float getAngle() const { return _angle; }
    void setAngle(float v) { _angle = v; }
    float getAngleVar() const { return _angleVariance; }
    void setAngleVar(float v) { _angleVariance = v; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float v) { _startSize = v; }
    float getStartSizeVar() const { return _startSizeVariance; }
    void setStartSizeVar(float v) { _startSizeVariance = v; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float v) { _endSize = v; }
    float getEndSizeVar() const { return _endSizeVariance; }
    void setEndSizeVar(float v) { _endSizeVariance = v; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColorVar() const { return _startColorVariance; }
    void setStartColorVar(const Color4F& c) { _startColorVariance = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColorVar() const { return _endColorVariance; }
    void setEndColorVar(const Color4F& c) { _endColorVariance = c; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float v) { _startSpin = v; }
    float getStartSpinVar() const { return _startSpinVariance; }
    void setStartSpinVar(float v) { _startSpinVariance = v; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float v) { _endSpin = v; }
    float getEndSpinVar() const { return _endSpinVariance; }
    void setEndSpinVar(float v) { _endSpinVariance = v; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float v) { _emissionRate = v; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType t) { _positionType = t; }
    int getYFlip() const { return _yFlip; }
    const std::string& getConfigName() const { return _configName; }

    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    ParticleSystem() = default;

    bool _autoRemoveOnFinish = false;
    float _elapsed = 0;
    Vec2 _gravity;
    float _speed = 0, _speedVariance = 0;
    float _tangentialAcceleration = 0, _tangentialAccelerationVariance = 0;
    float _radialAcceleration = 0, _radialAccelerationVariance = 0;
    bool _rotationIsDirection = false;
    float _startRadius = 0, _startRadiusVariance = 0;
    float _endRadius = 0, _endRadiusVariance = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVariance = 0;

    std::unique_ptr<Particle[]> _particles;
    std::string _configName;
    float _emitCounter = 0;
    int _particleIndex = 0;
    int _allocatedParticles = 0;
    bool _active = true;
    int _particleCount = 0;
    float _duration = 0;
    Vec2 _sourcePosition;
    Vec2 _positionVariance;
    float _life = 0, _lifeVariance = 0;
    float _angle = 0, _angleVariance = 0;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0, _startSizeVariance = 0;
    float _endSize = 0, _endSizeVariance = 0;
    Color4F _startColor{0, 0, 0, 0}, _startColorVariance{0, 0, 0, 0};
    Color4F _endColor{0, 0, 0, 0}, _endColorVariance{0, 0, 0, 0};
    float _startSpin = 0, _startSpinVariance = 0;
    float _endSpin = 0, _endSpinVariance = 0;
    float _emissionRate = 0;
    int _totalParticles = 0;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yFlip = 1;
    PositionType _positionType = PositionType::FREE;

private:
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);
};

} // namespace gale
