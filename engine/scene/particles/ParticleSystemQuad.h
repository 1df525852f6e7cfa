// ParticleSystemQuad - a particle system that turns each live particle into a textured quad and draws
// the live quads with one QuadCommand, so systems sharing texture, blend function and program batch
// with each other and with sprites in the renderer.
#pragma once

#include "renderer/QuadCommand.h"
#include "scene/particles/ParticleSystem.h"

#include <memory>
#include <string>

namespace gale {

class ParticleSystemQuad : public ParticleSystem {
public:
    /// A system of capacity 150 with every parameter 0 and no texture.
    static ParticleSystemQuad* create();
    /// The system a particle property list describes; null when the file cannot be read, holds no
    /// dictionary, or describes no valid system.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    bool initWithTotalParticles(int numberOfParticles) override;
    /// Grows the arrays (losing the live particles) when count exceeds the capacity, else keeps
    /// them; then sets the emission rate to count / life and resets the system. A count outside
    /// 0..kMaxParticles, or no memory to grow, changes nothing.
    void setTotalParticles(int totalParticles) override;

    void setTexture(Texture2D* texture) override;
    /// The texture with every quad's texture coordinates covering rect (points).
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void initTexCoordsWithRect(const Rect& rect);
    void updateTexCoords();

    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    /// Queues the quads written by the last update; a system without a texture draws with the
    /// shared white one.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    std::string getDescription() const override;

    const V3F_C4B_T2F_Quad* getQuads() const { return _quads.get(); }

protected:
    ParticleSystemQuad() = default;

private:
    /// Zeroed quads for the capacity; false with nothing changed when there is no memory.
    bool allocMemory(int capacity);

    std::unique_ptr<V3F_C4B_T2F_Quad[]> _quads;
    QuadCommand _quadCommand;
    RefPtr<Texture2D> _whiteTexture; // drawn with when no texture is set
};

} // namespace gale
