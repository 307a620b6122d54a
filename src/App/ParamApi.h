// Command-line options: the program's 35 options, parsed once at start-up
// into three process-wide arrays indexed by option id, read by every part of
// the program through the getters.
//
// Id ranges: flags 0..37, strings 38..49, integers 50..53. Ids without a table
// row read as 0 or as an empty string.
//
// Thread rules: the values are written once on the main thread during
// start-up, before any reader runs; only the server-client start sets flag 9
// ("fqdn") later, on the game's thread.
#pragma once

#include <cstdint>

#include "Base/files/CmdParser.h"

inline constexpr uint32_t kParamFlagLast = 37;
inline constexpr uint32_t kParamStringFirst = 38;
inline constexpr uint32_t kParamStringLast = 49;
inline constexpr uint32_t kParamIntFirst = 50;
inline constexpr uint32_t kParamIntLast = 53;
inline constexpr uint32_t kParamStringChars = 260;

// Option ids.
enum : uint32_t {
    kParamBmp = 1,
    kParamDiag = 3,
    kParamDsound = 4,
    kParamImage = 5,
    kParamDx8 = 6,
    kParamNoFqdn = 8,
    kParamFqdn = 9,
    kParamLodFull = 12,
    kParamMute = 15,
    kParamNoShaders = 18,
    kParamNoSound = 19,
    kParamNoUi = 20,
    kParamOldFov = 21,
    kParamPerf = 22,
    kParamOldAuth = 23,
    kParamMce = 25,
    kParamRepair = 26,
    kParamResetMap = 27,
    kParamSndAsio = 28,
    kParamSndFastBuf = 29,
    kParamSndWinMm = 30,
    kParamUninstall = 33,
    kParamUpdate = 34,
    kParamNewAuth = 35,
    kParamWindowed = 36,
    kParamExit = 37,

    kParamAuthSrv = 39,
    kParamCharacter = 40,
    kParamEmail = 41,
    kParamMap = 42,
    kParamPassword = 44,
    kParamPortalDll = 47,
    kParamPortal = 48,

    kParamPort = 50,
    kParamFps = 52,
};

// One row of the option table: kind by its second byte (0x000 flag, 0x300
// string, 0x400 integer), the name, the id.
using ParamOption = CmdOption;
inline constexpr uint32_t kParamOptionCount = 35;
const ParamOption *ParamGetOptionTable();

// Parses the process command line once; later calls return at once. Each
// error is logged and printed on standard error. Every "password" value is
// then wiped from the argument memory and from the UTF-16 copy of the
// command line, whatever the parse result.
void ParamParseCommandLine();
// REQUIRES: id <= 37 (else a failed assertion, and 0).
uint32_t ParamGetFlag(uint32_t id);
// 1, or 0 for an id above 37 (a failed assertion).
uint32_t ParamSetFlag(uint32_t id, uint32_t value);
// The value's 260 units. REQUIRES: 38 <= id <= 49 (else a failed assertion,
// and null).
const char16_t *ParamGetString(uint32_t id);
// 1 after copying at most 259 units and the terminator; 0 for an id outside
// 38..49 (a failed assertion).
uint32_t ParamSetString(uint32_t id, const char16_t *text);
// REQUIRES: 50 <= id <= 53 (else a failed assertion, and 0).
uint32_t ParamGetInt(uint32_t id);

// Wipes every value of the "password" option from an argument vector: the
// value part of each option word that names it, or the next word when the
// value follows separately or is empty, "=" or ":" (then the word after it
// too).
void ParamWipeSecretArgs(int argc, char **argv);
