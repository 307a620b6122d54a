// Shader token words the tests write their programs with: register types,
// destination and source parameters, and the end token.
#pragma once

#include "Platform/D3d/PlatD3dCore.h"

inline constexpr DWORD kTemp = 0, kInput = 1, kConst = 2, kAddr = 3, kTexture = 3, kRast = 4, kRastOut = 4,
                       kAttr = 5, kAttrOut = 5, kTexOut = 6;
inline constexpr DWORD kEnd = 0x0000FFFF;

constexpr DWORD Dst(DWORD type, DWORD num, DWORD mask = 0xF) { return 0x80000000u | type << 28 | mask << 16 | num; }
constexpr DWORD Src(DWORD type, DWORD num, DWORD swizzle = 0xE4, DWORD mod = 0) {
    return 0x80000000u | type << 28 | mod << 24 | swizzle << 16 | num;
}
