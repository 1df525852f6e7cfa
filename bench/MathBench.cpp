// Matrix kernels: the products and vector transforms every node visit runs.
#include "core/Mat4.h"

#include <benchmark/benchmark.h>

namespace {

gale::Mat4 sample() {
    const float values[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0, 2, 4, -1, 5, -2, 7, 1};
    return gale::Mat4(values);
}

void BM_Mat4Multiply(benchmark::State& state) {
    gale::Mat4 a = sample();
    gale::Mat4 b = sample();
    gale::Mat4 product;
    for (auto _ : state) {
        // Both operands pass through DoNotOptimize on each iteration, so the compiler cannot treat
        // the product as a constant and hoist it out of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        gale::Mat4::multiply(a, b, &product);
        benchmark::DoNotOptimize(product);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4Inverse(benchmark::State& state) {
    const gale::Mat4 a = sample();
    for (auto _ : state) {
        // A fresh copy each iteration, so every inversion starts from the same input.
        gale::Mat4 m = a;
        benchmark::DoNotOptimize(m.inverse());
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Inverse);

void BM_Mat4TransformPoint(benchmark::State& state) {
    const gale::Mat4 a = sample();
    gale::Vec3 p(1, 2, 3);
    for (auto _ : state) {
        // The result is written back into p, so each iteration depends on the one before, and w of
        // 1 applies the translation part, as for a point.
        a.transformVector(p.x, p.y, p.z, 1.0f, &p);
        // Scaling down keeps p from growing without bound over many chained transforms.
        p.scale(1e-3f);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4TransformPoint);

} // namespace

BENCHMARK_MAIN();
