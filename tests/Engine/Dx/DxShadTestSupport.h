// Shared by the tests of both back ends' shader generators: a disassembler
// of the token subset they write (vs_1_1 and ps_1_1 with dcl and def), one
// instruction a line, and the reading and checking of the numpy reference
// outputs (make_shadergen_ref.py).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Platform/D3d/PlatD3dCore.h"
#include "TestSupport/TestPaths.h"

namespace dx_disasm {

// Bits 28 to 30 hold the register type and the low 11 bits the number, so 0x90E40000 reads as v0
// and 0xA0E40000 as c0. Type 3 is the one that depends on the shader: a texture register in pixel
// shaders, the address register in vertex shaders.
inline std::string RegName(uint32_t t, bool pixel) {
    const uint32_t type = (t >> 28) & 7, num = t & 0x7FF;
    switch (type) {
    case 0:
        return "r" + std::to_string(num);
    case 1:
        return "v" + std::to_string(num);
    case 2:
        // Bit 13 marks relative addressing, where the number is an offset to a0.x.
        return (t & 0x2000) ? "c[a0.x+" + std::to_string(num) + "]" : "c" + std::to_string(num);
    case 3:
        return pixel ? "t" + std::to_string(num) : "a0";
    case 4:
        return num == 0 ? "oPos" : num == 1 ? "oFog" : "oPts";
    case 5:
        return "oD" + std::to_string(num);
    default:
        return "oT" + std::to_string(num);
    }
}
// Bits 16 to 19 are the write mask, shown only if a component is missing: 0xC0010001 gives oFog.x.
inline std::string Dst(uint32_t t, bool pixel = false) {
    const uint32_t mask = (t >> 16) & 0xF;
    std::string s = RegName(t, pixel);
    if (mask != 0xF) {
        s += ".";
        for (uint32_t i = 0; i < 4; ++i)
            if (mask & (1u << i))
                s += "xyzw"[i];
    }
    return s;
}
// Bit 24 negates. The swizzle has two bits for each component from x up, so 0xE4 is xyzw and is
// left out, and 0x1B prints as wzyx.
inline std::string Src(uint32_t t, bool pixel = false) {
    std::string s = (t & 0x01000000) ? "-" : "";
    s += RegName(t, pixel);
    const uint32_t swz = (t >> 16) & 0xFF;
    if (swz != 0xE4) {
        s += ".";
        const uint32_t c[4] = {swz & 3, (swz >> 2) & 3, (swz >> 4) & 3, (swz >> 6) & 3};
        // One component repeated four times is shortened to a single letter, so 0xFF prints as .w.
        if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3])
            s += "xyzw"[c[0]];
        else
            for (uint32_t i = 0; i < 4; ++i)
                s += "xyzw"[c[i]];
    }
    return s;
}
inline std::string Float(uint32_t bits) {
    float f;
    // Copies the bits, as a conversion would turn the integer's value into a float.
    memcpy(&f, &bits, 4);
    char text[32];
    // Six significant digits are kept, so constants that differ only beyond them print alike.
    snprintf(text, sizeof text, "%g", double(f));
    return text;
}
inline std::string Usage(uint32_t t) {
    static const char *const kNames[] = {"position", "blendweight", "blendindices", "normal",    "psize",
                                         "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                         "color",    "fog",         "depth",        "sample"};
    // Bits 0 to 4 are the usage, bits 16 to 19 its index. Usage 5 with index 1 gives texcoord1,
    // while index 0 is not printed.
    const uint32_t usage = t & 0x1F, index = (t >> 16) & 0xF;
    std::string s = usage < 14 ? kNames[usage] : "?";
    return index ? s + std::to_string(index) : s;
}

}  // namespace dx_disasm

// Walks the tokens once, and each branch moves the index past its own operands. The tokens
// FFFE0101, 1, C00F0000, 90E40000, FFFF give the lines vs_1_1, mov oPos, v0 and end.
inline std::string Disassemble(const uint32_t *tokens, uint32_t count) {
    using namespace dx_disasm;
    // The number beside each name counts source operands only; one destination always comes first.
    // Tokens are compared whole, so an opcode with further bits set is not found.
    static const std::map<uint32_t, std::pair<const char *, int>> kOps = {
        {1, {"mov", 1}},   {2, {"add", 2}},   {4, {"mad", 3}},   {5, {"mul", 2}},   {6, {"rcp", 1}},
        {7, {"rsq", 1}},   {8, {"dp3", 2}},   {9, {"dp4", 2}},   {10, {"min", 2}},  {11, {"max", 2}},
        {12, {"slt", 2}},  {20, {"m4x4", 2}}, {21, {"m4x3", 2}}, {23, {"m3x3", 2}}, {66, {"tex", 0}}};
    std::string out;
    // The version token decides how register type 3 is named; the count is tested first so that an
    // empty stream reads nothing.
    const bool pixel = count && tokens[0] >= 0xFFFF0000u;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = tokens[i];
        if (t == 0xFFFE0101u) {
            out += "vs_1_1\n";
        } else if (t == 0xFFFF0101u) {
            out += "ps_1_1\n";
        } else if (t == 0xFFFF) {
            // A dcl has a usage token and a register. If it is cut short it falls through to the
            // last branch and prints as unknown.
            out += "end\n";
        } else if (t == 31 && i + 2 < count) {
            out += "dcl_" + Usage(tokens[i + 1]) + " " + Dst(tokens[i + 2]) + "\n";
            i += 2;
        } else if (t == 81 && i + 5 < count) {
            out += "def " + Dst(tokens[i + 1]);
            for (uint32_t k = 0; k < 4; ++k)
                out += ", " + Float(tokens[i + 2 + k]);
            out += "\n";
            i += 5;
        } else {
            // The last operand must lie inside the stream. An unknown or cut instruction ends the
            // listing, because its length, and so the start of the next one, cannot be told.
            const auto it = kOps.find(t);
            if (it == kOps.end() || i + 1 + it->second.second >= count)
                return out + "?? " + std::to_string(t) + "\n";
            out += it->second.first;
            out += " " + Dst(tokens[++i], pixel);
            for (int s = 0; s < it->second.second; ++s)
                out += ", " + Src(tokens[++i], pixel);
            out += "\n";
        }
    }
    return out;
}
inline std::string Disassemble(const CArray<uint32_t> &tokens) {
    return Disassemble(tokens.data, tokens.count);
}

// Four numbers of a reference line ("nan" marks a component left open).
inline std::array<float, 4> ReadFour(std::istringstream &s) {
    // Read as text first, because strtof accepts "nan" where stream extraction to a float need
    // not. A missing number becomes 0.
    std::array<float, 4> a{};
    for (float &x : a) {
        std::string t;
        s >> t;
        x = strtof(t.c_str(), nullptr);
    }
    return a;
}

// The interpreter's outputs against the reference ones ("pos", "fog", "d0",
// "d1", "t0".."t7") within 1e-4, relative above 1.
inline void ExpectOutputs(const IPlatD3d::VsOutput &out, const std::map<std::string, std::array<float, 4>> &want,
                          const std::string &context) {
    // For an expected 200 the tolerance is 0.02, for 0.5 it is 0.0001. A name absent from the
    // reference makes at() throw, so a case has to list all twelve outputs.
    auto check = [&](const std::string &name, const float *got) {
        const std::array<float, 4> &w = want.at(name);
        for (int i = 0; i < 4; ++i) {
            if (!std::isnan(w[i])) {
                EXPECT_NEAR(got[i], w[i], 1e-4 * std::max(1.0f, std::fabs(w[i])))
                    << name << "[" << i << "] of " << context;
            }
        }
    };
    check("pos", out.position);
    check("fog", out.fog);
    check("d0", out.colour[0]);
    check("d1", out.colour[1]);
    for (int s = 0; s < 8; ++s)
        check("t" + std::to_string(s), out.tex[s]);
}

// The cases of a reference file in tests/Engine/Dx/data: a new case at each
// "case" line, its inputs ("v") and outputs ("o") stored, every other line
// handed to more(case, tag, rest).
template <typename Case, typename More>
std::vector<Case> ReadRefCases(const char *file, More &&more) {
    // Case needs an array v of at least 16 registers and a map called out. A file that cannot be
    // opened gives an empty list.
    std::ifstream in(std::string(VdSourceDir()) + "/tests/Engine/Dx/data/" + file);
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "case") {
            cases.emplace_back();
        } else if (tag == "v") {
            // Input and output lines belong to the case opened last, so a "case" line must come
            // before them.
            uint32_t r;
            s >> r;
            const std::array<float, 4> a = ReadFour(s);
            if (r < 16)
                memcpy(cases.back().v[r], a.data(), 16);
        } else if (tag == "o") {
            std::string name;
            s >> name;
            cases.back().out[name] = ReadFour(s);
        } else if (!cases.empty()) {
            // The tag has been taken off the stream already, so the callback reads on from the
            // first value. Lines ahead of the first case are skipped.
            more(cases.back(), tag, s);
        }
    }
    return cases;
}
