// MatrixProvider - how the renderer reads the current projection and model-view matrices, which the
// director keeps in its matrix stacks. The director sits above the renderer, so it installs itself
// here; with none installed the renderer sees identity matrices.
#pragma once

namespace gale {

struct Mat4;

class MatrixProvider {
public:
    virtual ~MatrixProvider() = default;
    virtual const Mat4& getProjectionMatrix() const = 0;
    virtual const Mat4& getModelViewMatrix() const = 0;
    virtual const Mat4& getTextureMatrix() const = 0;
    /// Empties the matrix stacks and leaves the identity on each (the GL state cache's reset).
    virtual void resetMatrixStacks() = 0;
    /// Pixels per point of the window; textures report their size in points with it.
    virtual float getContentScaleFactor() const { return 1.0f; }
};

/// The provider the renderer reads from; null when none is installed. Main thread only.
MatrixProvider* getMatrixProvider();
/// Installs the provider (or null to remove it). The provider is borrowed: its owner removes it on teardown.
void setMatrixProvider(MatrixProvider* provider);

/// The current matrix of each kind from the installed provider, or the identity.
const Mat4& currentProjectionMatrix();
const Mat4& currentModelViewMatrix();
/// The installed provider's content scale factor, or 1.
float currentContentScaleFactor();

} // namespace gale
