// The signed distance field of a glyph image: the anti-aliased Euclidean distance transform (edge
// distance estimated from each pixel's coverage and the local gradient, nearest-edge offsets
// propagated over the 8 neighbours until nothing improves), run on the coverage and on its inverse.
#include "scene/text/FontFreeType.h"

#include <algorithm>
#include <cmath>

namespace gale {

namespace {

constexpr double kSqrt2 = 1.4142136;
// kFar marks a pixel with no known edge yet. A candidate must beat the current distance by
// kEpsilon to replace it, which lets the sweeps stop.
constexpr double kFar = 1000000.0;
constexpr double kEpsilon = 1e-3;

void computeGradient(const std::vector<double>& img, long w, long h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    // Only partly covered interior pixels get a direction, from a 3x3 kernel that weights the axis
    // neighbours by the square root of 2, normalised to unit length. Other pixels keep whatever gx
    // and gy already hold, which is why the caller zeroes them between runs.
    for (long y = 1; y < h - 1; ++y) {
        for (long x = 1; x < w - 1; ++x) {
            const long k = y * w + x;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                const double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    gx[k] /= root;
                    gy[k] /= root;
                }
            }
        }
    }
}

// Distance from a pixel's centre to the edge through it, from its coverage a and edge direction.
double edgeDistance(double gx, double gy, double a) {
    // An axis-aligned or unknown direction makes the edge a straight cut: coverage 0.5 gives 0,
    // full coverage -0.5.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) {
        std::swap(gx, gy);
    }
    // After folding so gx ≥ gy, a1 is the coverage where the edge stops cutting a corner triangle.
    // Low coverage is a triangle, the middle band is linear in a, and high coverage is the mirror
    // triangle. At 45 degrees a1 is 0.5, so the linear band vanishes.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Bundles references to the shared buffers for one pass. distX and distY hold each pixel's offset
// to the pixel whose edge is nearest, and dist holds the distance; run rewrites all three.
struct Transform {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    long w;
    long h;
    std::vector<short>& distX;
    std::vector<short>& distY;
    std::vector<double>& dist;

    double distanceVia(long c, int cdx, int cdy, int dx, int dy) const {
        // The distance is the whole-pixel span (dx, dy) plus the sub-pixel edge distance in the
        // source pixel c - (cdx, cdy). An out-of-range or empty source gives kFar. A zero span
        // takes the direction from the stored gradient; any other span uses the span itself.
        const long closest = c - cdx - cdy * w;
        if (closest < 0 || closest >= w * h) {
            return kFar;
        }
        const double a = std::clamp(img[closest], 0.0, 1.0);
        if (a == 0.0) {
            return kFar;
        }
        const double di = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
        return di + df;
    }

    // Tries the neighbour at (x + ox, y + oy) as the way to pixel (x, y)'s nearest edge.
    bool relax(long x, long y, int ox, int oy) {
        const long nx = x + ox;
        const long ny = y + oy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
            return false;
        }
        const long i = y * w + x;
        const long c = ny * w + nx;
        // The neighbour's offset minus the step to the neighbour is this pixel's offset to the
        // same edge pixel: a neighbour at ox = -1 with offset (2, 0) gives (3, 0).
        const int cdx = distX[c];
        const int cdy = distY[c];
        const int newX = cdx - ox;
        const int newY = cdy - oy;
        const double candidate = distanceVia(c, cdx, cdy, newX, newY);
        if (candidate < dist[i] - kEpsilon) {
            distX[i] = static_cast<short>(newX);
            distY[i] = static_cast<short>(newY);
            dist[i] = candidate;
            return true;
        }
        return false;
    }

    void run() {
        // Full pixels start at 0, empty ones at kFar and partial ones at their own edge distance.
        // Downward and upward sweeps then alternate, each row followed by a reverse pass along it.
        // Every pixel with a positive distance is relaxed until a whole round changes nothing.
        for (long i = 0; i < w * h; ++i) {
            distX[i] = distY[i] = 0;
            if (img[i] <= 0.0) {
                dist[i] = kFar;
            } else if (img[i] < 1.0) {
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
            } else {
                dist[i] = 0.0;
            }
        }
        bool changed = true;
        while (changed) {
            changed = false;
            for (long y = 0; y < h; ++y) {
                for (long x = 0; x < w; ++x) {
                    if (dist[y * w + x] > 0.0) {
                        changed |= relax(x, y, 0, -1);
                        changed |= relax(x, y, -1, -1);
                        changed |= relax(x, y, 1, -1);
                        changed |= relax(x, y, -1, 0);
                    }
                }
                for (long x = w - 1; x >= 0; --x) {
                    if (dist[y * w + x] > 0.0) {
                        changed |= relax(x, y, 1, 0);
                    }
                }
            }
            for (long y = h - 1; y >= 0; --y) {
                for (long x = w - 1; x >= 0; --x) {
                    if (dist[y * w + x] > 0.0) {
                        changed |= relax(x, y, 0, 1);
                        changed |= relax(x, y, 1, 1);
                        changed |= relax(x, y, -1, 1);
                        changed |= relax(x, y, 1, 0);
                    }
                }
                for (long x = 0; x < w; ++x) {
                    if (dist[y * w + x] > 0.0) {
                        changed |= relax(x, y, -1, 0);
                    }
                }
            }
        }
        // Partial pixels above half coverage have negative edge distances; clamping them to 0
        // leaves each map holding distances only outside its own shape.
        for (double& d : dist) {
            d = std::max(d, 0.0);
        }
    }
};

} // namespace

std::vector<unsigned char> FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height) {
    // Pads the glyph by kDistanceMapSpread on each side. It runs the outside transform on the
    // coverage and the inside transform on its inverse, reusing the offset and gradient buffers,
    // then combines both into one byte per padded pixel.
    const long w = width + 2 * kDistanceMapSpread;
    const long h = height + 2 * kDistanceMapSpread;
    const auto pixels = static_cast<std::size_t>(w * h);
    std::vector<short> distX(pixels);
    std::vector<short> distY(pixels);
    std::vector<double> gx(pixels);
    std::vector<double> gy(pixels);
    std::vector<double> data(pixels);
    std::vector<double> outside(pixels);
    std::vector<double> inside(pixels);

    // The image goes 3 columns right and is not moved down: the last 6 rows stay empty.
    for (long r = 0; r < height; ++r) {
        for (long c = 0; c < width; ++c) {
            data[r * w + c + kDistanceMapSpread] = img[r * width + c] / 255.0;
        }
    }
    computeGradient(data, w, h, gx, gy);
    Transform{data, gx, gy, w, h, distX, distY, outside}.run();

    // Once inverted, background pixels count as full, so the second run gives each glyph pixel its
    // distance to the background.
    for (double& d : data) {
        d = 1.0 - d;
    }
    // Zeroed because computeGradient writes only partly covered interior pixels and would
    // otherwise leave the first run's values.
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    computeGradient(data, w, h, gx, gy);
    Transform{data, gx, gy, w, h, distX, distY, inside}.run();

    std::vector<unsigned char> out(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Outside distance lowers the byte from 128 and inside distance raises it, by 16 per
        // pixel, clamped to 0..255: 2 pixels outside gives 96, 3 inside gives 176, and the edge
        // gives 128.
        const double value = std::max((outside[i] - inside[i]) * -16.0 + 128.0, 0.0);
        out[i] = value > 255.0 ? 255 : static_cast<unsigned char>(value);
    }
    return out;
}

} // namespace gale
