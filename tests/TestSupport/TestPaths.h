// Where the tests find the source tree and the programs built beside them.
// The paths live in one generated file (TestPaths.cpp in the build folder)
// rather than in every test file's compile line, so a second checkout of
// the same sources compiles the test files from the compiler cache.
#pragma once

#include <string>
#include <string_view>

// The source tree's root, and a path below it ("/tests/..." with the slash).
const char *VdSourceDir();
std::string VdSourcePath(std::string_view below);
// The program `Vd` of this build.
const char *VdProgramPath();
// The self-update hand-off's helper program in its two versions.
const char *VdHandoffV1Path();
const char *VdHandoffV2Path();
// The program that installs itself over its own file.
const char *VdInstallHelperPath();
// The loopback test peer's program.
const char *VdTestPeerPath();
// The synthetic maps and world written into the build tree (tests/worldgen).
const char *VdWorldgenDir();
// The python with numpy and Pillow that runs the tests' models and checks.
const char *VdSystemPython();
