// The ratio of a product's time to a reference's, each side's best of
// interleaved rounds, so that a burst of load on the machine meets both.
#pragma once

#include <algorithm>
#include <chrono>

template <class F, class G>
double BenchBestRatio(F product, G reference, int rounds = 9, int runs = 4) {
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
