/*
 * Keeps the installed matrix provider in one file-level pointer and answers the renderer's
 * projection, model-view and content-scale queries from it, giving the identity matrix and a scale
 * of 1 while none is installed.
 */
#include "renderer/MatrixProvider.h"

#include "core/Mat4.h"

namespace gale {

namespace {
MatrixProvider* g_matrixProvider = nullptr; // borrowed; the director clears it when it goes
} // namespace

MatrixProvider* getMatrixProvider() { return g_matrixProvider; }

void setMatrixProvider(MatrixProvider* provider) { g_matrixProvider = provider; }

const Mat4& currentProjectionMatrix() {
    return g_matrixProvider ? g_matrixProvider->getProjectionMatrix() : Mat4::IDENTITY;
}

const Mat4& currentModelViewMatrix() {
    return g_matrixProvider ? g_matrixProvider->getModelViewMatrix() : Mat4::IDENTITY;
}

float currentContentScaleFactor() { return g_matrixProvider ? g_matrixProvider->getContentScaleFactor() : 1.0f; }

} // namespace gale
