// Checks against the frame system's python models: a deterministic case
// generator, float32 bit patterns as text, and a run of a model script over
// a file of cases that returns what the script printed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

// A small deterministic generator: the cases are the same every run.
struct FrLcg {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    // Multiples of 1/8 and odd thirds, so halves and sums round.
    float Value(float range) {
        const float v = float(Below(uint32_t(range) * 8)) / 8.0f;
        return Below(4) == 0 ? v / 3.0f : v;
    }
};

inline std::string FrHex(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    char s[16];
    snprintf(s, sizeof s, "%08x", b);
    return s;
}

// Runs tests/Engine/Frame/<script> over the cases file; *status gets the
// script's exit status.
inline std::string FrRunModel(const char *script, const std::string &casesPath, int *status) {
    const std::string model = std::string(VdSourceDir()) + "/tests/Engine/Frame/" + script;
    CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + model + " " + casesPath);
    *status = run.status;
    return std::move(run.output);
}
