// The worlds of tests/worldgen/pathing.py, written once per test program
// into a temporary folder, and small helpers over their files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Path/PathInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace pathtest {

// The folder holding NAME.full, NAME.compact, NAME.maps, NAME.owners,
// NAME.places, NAME.json, NAME.traps, NAME.portals and faults/.
inline const std::string &WorldDir() {
    static TempDir dir;
    static const bool written = [] {
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/worldgen/pathing.py") + " write " + dir.Path());
        EXPECT_EQ(run.status, 0) << run.output;
        return run.status == 0;
    }();
    (void)written;
    return dir.Path();
}

inline std::vector<uint8_t> WorldFile(const std::string &name) {
    return ReadFileBytes(WorldDir() + "/" + name);
}

inline constexpr uint32_t kGuid[4] = {0x91, 0x92, 0x93, 0x94};

// The full form of a world imported; null when refused.
inline PathContext *Import(const std::vector<uint8_t> &bytes) {
    return PathImport(kGuid, uint32_t(bytes.size()), bytes.data(), nullptr);
}

}  // namespace pathtest
