// The time of one piece of work over a reference's, measured in the same
// run: the best of interleaved rounds of each, so that other work on the
// machine weighs on neither.
#pragma once

#include <algorithm>
#include <chrono>

namespace bench_ratio {

// rounds rounds of runs calls of each side; the product's best over the
// reference's best.
template <class F, class G>
double Interleaved(F product, G reference, int rounds, int runs) {
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < runs; ++i)
                side ? product() : reference();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best[side] = std::min(best[side], took.count());
        }
    }
    return best[1] / best[0];
}

}  // namespace bench_ratio
