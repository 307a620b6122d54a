// vs_1_0/1_1 and ps_1_0/1_1 token streams as GLSL 3.30 text. The software
// device's interpreters (PlatD3dShader.cpp, the pixel program in
// PlatD3dRaster.cpp) are the reference: every register range, default,
// modifier and special value here follows them, including where they differ
// from what a graphics card would do (rcp of either zero is +infinity, pixel
// constants are read within -1..1, source modifiers 7 and 8 do nothing).
//
// A program is first run through the same creation checks the software
// device applies, so everything translated is something that device would
// run; the walk below still bounds every read by the count it is given.
#include "Platform/Gl/GlShaderXlate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Platform/D3d/PlatD3dCore.h"

namespace IPlatGl {

// Helpers in a namespace of their own: the library builds as one unit.
namespace XlateText {

constexpr uint32_t kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddrOrTexture = 3, kRegRastOut = 4,
                   kRegAttrOut = 5, kRegTexCrdOut = 6;
constexpr uint32_t kOpComment = 0xFFFE, kOpEnd = 0xFFFF, kOpDef = 81;
constexpr uint32_t kVertexConstants = 96;  // the software device's count (vd_c[96])
constexpr uint32_t kPixelStages = 4;       // t0-t3

uint32_t RegType(uint32_t token) { return (token >> 28) & 7; }
uint32_t RegNum(uint32_t token) { return token & 0x7FF; }

bool Fail(std::string *why, const std::string &text) {
    if (why)
        *why = text;
    return false;
}

// A float as a GLSL expression with the same bits: finite values print with
// nine significant digits (which round-trip), the rest go through their bits.
std::string Literal(float v) {
    char text[48];
    if (!std::isfinite(v)) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", bits);
        return text;
    }
    snprintf(text, sizeof text, "%.9g", double(v));
    std::string s = text;
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s[0] == '-' ? "(" + s + ")" : s;
}

std::string Vec4(const float v[4]) {
    return "vec4(" + Literal(v[0]) + ", " + Literal(v[1]) + ", " + Literal(v[2]) + ", " + Literal(v[3]) + ")";
}

// ".yzxw" for a source token's swizzle, nothing for the identity.
std::string Swizzle(uint32_t token) {
    uint32_t s = (token >> 16) & 0xFF;
    if (s == 0xE4)
        return {};
    std::string out = ".";
    for (int i = 0; i < 4; ++i)
        out += "xyzw"[(s >> (2 * i)) & 3];
    return out;
}

// "r0.xz = x.xz;" for a write mask, nothing for an empty one.
std::string Masked(const std::string &dst, uint32_t mask, const std::string &value) {
    mask &= 0xF;
    if (mask == 0)
        return {};
    if (mask == 0xF)
        return dst + " = " + value + ";\n";
    std::string m;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i))
            m += "xyzw"[i];
    return dst + "." + m + " = (" + value + ")." + m + ";\n";
}

// The instruction stream after the creation checks: each instruction's
// opcode, co-issue bit and operand tokens, comments left out. Operand
// counts come from the tokens themselves (parameter tokens have the top
// bit set), as the pixel interpreter counts them, except def's five; the
// vertex interpreter's table gives the same counts for every validated
// program.
struct Instruction {
    uint32_t op;
    bool coissue;
    size_t at;  // index of the instruction token
    std::vector<uint32_t> operands;
};

std::vector<Instruction> Instructions(const uint32_t *tokens, size_t count) {
    std::vector<Instruction> list;
    size_t i = 1;
    while (i < count) {
        uint32_t t = tokens[i], op = t & 0xFFFF;
        if (op == kOpEnd)
            break;
        if (op == kOpComment) {
            i += 1 + ((t >> 16) & 0x7FFF);
            continue;
        }
        Instruction ins{op, (t & 0x40000000u) != 0, i, {}};
        ++i;
        // def's four values are plain floats, whatever their top bit.
        size_t fixed = op == kOpDef ? 5 : 0;
        while (i < count && (fixed ? ins.operands.size() < fixed : (tokens[i] & 0x80000000u) != 0))
            ins.operands.push_back(tokens[i++]);
        list.push_back(std::move(ins));
    }
    return list;
}

// ---------------------------------------------------------------------------
// Vertex programs
// ---------------------------------------------------------------------------

struct VertexWriter {
    XlateResult *out;
    std::string body;
    bool relative = false;

    // A source operand, row rows past its register (the matrix macros).
    std::string Source(uint32_t token, uint32_t row) {
        uint32_t type = RegType(token), num = RegNum(token) + row;
        std::string reg = "vec4(0.0)";
        switch (type) {
        case kRegTemp:
            if (num < 12)
                reg = "r" + std::to_string(num);
            break;
        case kRegInput:
            if (num < 16) {
                reg = "vd_v" + std::to_string(num);
                out->inputMask |= 1u << num;
            }
            break;
        case kRegConst:
            if (token & 0x2000) {
                reg = "vdx_rc(" + std::to_string(num) + ".0, a0)";
                relative = true;
                out->constantCount = kVertexConstants;
            } else if (num < kVertexConstants) {
                reg = "vd_c[" + std::to_string(num) + "]";
                out->constantCount = std::max(out->constantCount, num + 1);
            }
            break;
        case kRegAddrOrTexture: reg = "vec4(a0)"; break;
        default: break;
        }
        std::string s = reg + Swizzle(token);
        return ((token >> 24) & 0xF) == 1 ? "(-" + s + ")" : s;
    }

    void Write(uint32_t dst, const std::string &value) {
        uint32_t type = RegType(dst), num = RegNum(dst), mask = (dst >> 16) & 0xF;
        switch (type) {
        case kRegTemp:
            if (num < 12)
                body += "    " + Masked("r" + std::to_string(num), mask, value);
            break;
        case kRegAddrOrTexture:
            if (mask & 1)
                body += "    a0 = floor((" + value + ").x);\n";
            break;
        case kRegRastOut:
            if (num == 0)
                body += "    " + Masked("pos", mask, value);
            else if (num == 1 && (mask & 1))
                body += "    fog = (" + value + ").x;\n";
            break;
        case kRegAttrOut:
            if (num < 2)
                body += "    " + Masked("d" + std::to_string(num), mask, "clamp(" + value + ", 0.0, 1.0)");
            break;
        case kRegTexCrdOut:
            if (num < 8)
                body += "    " + Masked("t[" + std::to_string(num) + "]", mask, value);
            break;
        default: break;
        }
    }
};

// Dot products summed left to right, as the interpreter sums them.
std::string Dot(const std::string &a, const std::string &b, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        std::string c = std::string(".") + "xyzw"[i];
        s += (i ? " + " : "") + a + c + " * " + b + c;
    }
    return "(" + s + ")";
}

bool VertexProgram(const uint32_t *tokens, size_t count, XlateResult *out, std::string *why) {
    if (!out)
        return Fail(why, "vertex program: no result");
    *out = XlateResult{};
    IPlatD3d::ShaderInfo info;
    std::string reason;
    if (!IPlatD3d::ValidateVertexShader(tokens, count, kVertexConstants, &info, &reason))
        return Fail(why, "vertex program: " + reason);
    VertexWriter w{out, {}};
    for (const Instruction &ins : Instructions(tokens, info.tokens)) {
        const auto &o = ins.operands;
        if (ins.op == 0 || o.empty())
            continue;
        // Every source is read before the destination is written.
        auto src = [&](size_t k, uint32_t row = 0) { return k < o.size() ? w.Source(o[k], row) : "vec4(0.0)"; };
        std::string a = src(1), b = src(2), c = src(3), r;
        switch (ins.op) {
        case 1: r = a; break;
        case 2: r = a + " + " + b; break;
        case 3: r = a + " - " + b; break;
        case 4: r = a + " * " + b + " + " + c; break;
        case 5: r = a + " * " + b; break;
        case 6: r = "vec4(vdx_rcp((" + a + ").w))"; break;
        case 7: r = "vec4(vdx_rsq((" + a + ").w))"; break;
        case 8: r = "vec4(" + Dot("vdx_a", "vdx_b", 3) + ")"; break;
        case 9: r = "vec4(" + Dot("vdx_a", "vdx_b", 4) + ")"; break;
        case 10: r = "mix(vdx_b, vdx_a, lessThan(vdx_a, vdx_b))"; break;
        case 11: r = "mix(vdx_b, vdx_a, greaterThanEqual(vdx_a, vdx_b))"; break;
        case 12: r = "vec4(lessThan(" + a + ", " + b + "))"; break;
        case 13: r = "vec4(greaterThanEqual(" + a + ", " + b + "))"; break;
        case 14: r = "vec4(exp2((" + a + ").w))"; break;
        case 15: r = "vec4(vdx_log((" + a + ").w))"; break;
        case 16: r = "vdx_lit(" + a + ")"; break;
        case 17: r = "vec4(1.0, vdx_a.y * vdx_b.y, vdx_a.z, vdx_b.w)"; break;
        case 19: r = a + " - floor(" + a + ")"; break;
        case 20: case 21: case 22: case 23: case 24: {
            // The second source names the first of consecutive rows.
            static const int kRows[] = {4, 3, 4, 3, 2}, kWidth[] = {4, 4, 3, 3, 3};
            int rows = kRows[ins.op - 20], width = kWidth[ins.op - 20];
            r = "vec4(";
            for (int row = 0; row < 4; ++row)
                r += (row ? ", " : "") + (row < rows ? Dot("vdx_a", "(" + src(2, uint32_t(row)) + ")", width) : "0.0");
            r += ")";
            break;
        }
        case 78: r = "vdx_expp((" + a + ").w)"; break;
        case 79: r = "vdx_logp((" + a + ").w)"; break;
        default: return Fail(why, "vertex program: instruction " + std::to_string(ins.op) + " is not carried");
        }
        // Operands read more than once go through locals.
        bool locals = r.find("vdx_a") != std::string::npos;
        if (locals)
            w.body += "    vdx_a = " + a + ";\n";
        if (r.find("vdx_b") != std::string::npos)
            w.body += "    vdx_b = " + b + ";\n";
        w.body += "    vdx_r = " + r + ";\n";
        w.Write(o[0], "vdx_r");
    }
    std::string &g = out->glsl;
    for (uint32_t n = 0; n < 16; ++n)
        if (out->inputMask & (1u << n))
            g += "layout(location = " + std::to_string(n) + ") in vec4 vd_v" + std::to_string(n) + ";\n";
    g += "uniform vec4 vd_c[96];\n";
    // rcp keeps 1 exact and gives +infinity for either zero; rsq of zero is
    // +infinity; log of zero is the most negative float.
    g += "float vdx_rcp(float x) { return x == 1.0 ? 1.0 : x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / x; }\n"
         "float vdx_rsq(float x) { float a = abs(x); return a == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / "
         "sqrt(a); }\n"
         "float vdx_log(float x) { float a = abs(x); return a != 0.0 ? log2(a) : -uintBitsToFloat(0x7F7FFFFFu); }\n"
         // lit: no highlight unless both dot products are positive; the
         // power within +-127.9961.
         "vec4 vdx_lit(vec4 a) {\n"
         "    float p = clamp(a.w, -127.9961, 127.9961);\n"
         "    return vec4(1.0, 0.0 < a.x ? a.x : 0.0, a.x > 0.0 && a.y > 0.0 ? pow(a.y, p) : 0.0, 1.0);\n"
         "}\n"
         "vec4 vdx_expp(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }\n"
         // logp: exponent and mantissa (1 <= m < 2) of |w| from its bits,
         // subnormals scaled up first.
         "vec4 vdx_logp(float w) {\n"
         "    float v = abs(w);\n"
         "    if (v == 0.0) return vec4(-uintBitsToFloat(0x7F7FFFFFu), 1.0, -uintBitsToFloat(0x7F7FFFFFu), 1.0);\n"
         "    float s = v < 1.17549435e-38 ? v * 16777216.0 : v;\n"
         "    uint bits = floatBitsToUint(s);\n"
         "    float e = float(int(bits >> 23) - 127) - (v < 1.17549435e-38 ? 24.0 : 0.0);\n"
         "    return vec4(e, uintBitsToFloat((bits & 0x007FFFFFu) | 0x3F800000u), log2(v), 1.0);\n"
         "}\n";
    if (w.relative)
        // The sum is tested before it becomes an index: a0 comes from vertex
        // data and may be huge, infinite or NaN (NaN fails both tests).
        g += "vec4 vdx_rc(float n, float a0) {\n"
             "    float i = n + a0;\n"
             "    return i >= 0.0 && i < 96.0 ? vd_c[int(i)] : vec4(0.0);\n"
             "}\n";
    g += "void vd_vertex_program(out vec4 pos, out vec4 d0, out vec4 d1, out vec4 t[8], out float fog) {\n"
         "    pos = vec4(0.0); d0 = vec4(0.0); d1 = vec4(0.0); fog = 1.0;\n"
         "    for (int i = 0; i < 8; ++i) t[i] = vec4(0.0);\n"
         "    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0);\n"
         "    vec4 r6 = vec4(0.0), r7 = vec4(0.0), r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n"
         "    vec4 vdx_a, vdx_b, vdx_r;\n"
         "    float a0 = 0.0;\n";
    g += w.body;
    g += "}\n";
    return true;
}

// ---------------------------------------------------------------------------
// Pixel programs
// ---------------------------------------------------------------------------

struct PixelWriter {
    XlateResult *out;
    uint32_t cubeMask;
    std::array<std::optional<std::array<float, 4>>, 8> defs;  // def constants seen so far
    bool bump = false, luminance = false, projected = false;

    // A constant as the arithmetic sees it: a def's value (already within
    // -1..1) once its def has passed, else the device's within -1..1.
    std::string Constant(uint32_t n) {
        n &= 7;
        if (defs[n])
            return Vec4(defs[n]->data());
        out->constantCount = std::max(out->constantCount, n + 1);
        return "clamp(vd_pc[" + std::to_string(n) + "], -1.0, 1.0)";
    }

    void Def(const Instruction &ins) {
        if (ins.operands.size() < 5)
            return;
        std::array<float, 4> v;
        for (int k = 0; k < 4; ++k) {
            memcpy(&v[size_t(k)], &ins.operands[size_t(k) + 1], 4);
            v[size_t(k)] = std::clamp(v[size_t(k)], -1.0f, 1.0f);
        }
        defs[ins.operands[0] & 7] = v;
    }

    // A sample of stage m at coordinates c (a vec4 expression).
    std::string Sample(uint32_t m, const std::string &c) {
        out->samplerMask |= 1u << m;
        std::string s = "vd_s" + std::to_string(m);
        return (cubeMask & (1u << m)) ? "texture(" + s + ", (" + c + ").xyz)" : "texture(" + s + ", (" + c + ").xy)";
    }
};

// A pixel source modifier, applied after the swizzle.
std::string Modified(uint32_t token, const std::string &v) {
    switch ((token >> 24) & 0xF) {
    case 1: return "(-" + v + ")";
    case 2: return "(" + v + " - 0.5)";
    case 3: return "(0.5 - " + v + ")";
    case 4: return "(2.0 * (" + v + " - 0.5))";
    case 5: return "(-2.0 * (" + v + " - 0.5))";
    case 6: return "(1.0 - " + v + ")";
    default: return v;
    }
}

std::string Dot3(const std::string &a, const std::string &b) {
    return "(" + a + ".x * " + b + ".x + " + a + ".y * " + b + ".y + " + a + ".z * " + b + ".z)";
}

bool PixelProgram(const uint32_t *tokens, size_t count, uint32_t cubeMask, XlateResult *out, std::string *why) {
    if (!out)
        return Fail(why, "pixel program: no result");
    *out = XlateResult{};
    if (tokens && count > 0 && tokens[0] >= D3DPS_VERSION(1, 2) &&
        tokens[0] <= D3DPS_VERSION(1, 4))
        return Fail(why, "pixel program: ps_1_2 to ps_1_4 are not carried (the software device refuses them)");
    IPlatD3d::ShaderInfo info;
    std::string reason;
    if (!IPlatD3d::ValidatePixelShader(tokens, count, &info, &reason))
        return Fail(why, "pixel program: " + reason);
    const std::vector<Instruction> list = Instructions(tokens, info.tokens);
    PixelWriter w{out, cubeMask, {}};
    std::string body;

    // 1. The texture instructions, in order, into T0-T3: whole registers,
    // sources by their low two bits with the modifier and no swizzle, as
    // the interpreter's texture pass reads them.
    for (const Instruction &ins : list) {
        const auto &o = ins.operands;
        if (ins.op == kOpDef) {
            w.Def(ins);
            continue;
        }
        if (ins.op < 64 || ins.op > 77 || o.empty())
            continue;
        uint32_t m = o[0] & 3;
        std::string T = "T" + std::to_string(m), tc = "vd_tc[" + std::to_string(m) + "]";
        uint32_t srcToken = o.size() > 1 ? o[1] : 0;
        std::string src = Modified(srcToken, "T" + std::to_string(srcToken & 3));
        switch (ins.op) {
        case 64: body += "    " + T + " = vec4(clamp(" + tc + ".xyz, 0.0, 1.0), 1.0);\n"; break;
        case 66:
            if (w.cubeMask & (1u << m)) {
                body += "    " + T + " = " + w.Sample(m, tc) + ";\n";
            } else {
                // The stage's projected flag divides by the component it names.
                w.projected = true;
                const std::string projected = "vdx_project(" + tc + ", vd_texProj[" + std::to_string(m) + "])";
                body += "    " + T + " = " + w.Sample(m, projected) + ";\n";
            }
            break;
        case 67:
        case 68: {
            w.bump = true;
            std::string mat = "vd_bump[" + std::to_string(m) + "]";
            body += "    vdx_s = " + src + ";\n";
            body += "    vdx_c = " + tc + ";\n";
            body += "    vdx_c.x += " + mat + ".x * vdx_s.x + " + mat + ".z * vdx_s.y;\n";
            body += "    vdx_c.y += " + mat + ".y * vdx_s.x + " + mat + ".w * vdx_s.y;\n";
            body += "    " + T + " = " + w.Sample(m, "vdx_c") + ";\n";
            if (ins.op == 68) {
                w.luminance = true;
                body += "    " + T + ".xyz *= vdx_luminance(vdx_s.z, vd_lum[" + std::to_string(m) + "]);\n";
            }
            break;
        }
        case 69: case 70:
            body += "    vdx_s = " + src + ";\n";
            body += "    " + T + " = " +
                    w.Sample(m, ins.op == 69 ? "vec4(vdx_s.w, vdx_s.x, 0.0, 0.0)" : "vec4(vdx_s.y, vdx_s.z, 0.0, 0.0)") +
                    ";\n";
            break;
        case 71: case 73:
            body += "    vdx_s = " + src + ";\n";
            body += "    " + T + " = vec4(" + Dot3(tc, "vdx_s") + ", 0.0, 0.0, 0.0);\n";
            break;
        case 72:
            body += "    vdx_s = " + src + ";\n";
            body += "    vdx_c = vec4(" + (m >= 1 ? "T" + std::to_string(m - 1) + ".x" : std::string("0.0")) + ", " +
                    Dot3(tc, "vdx_s") + ", 0.0, 0.0);\n";
            body += "    " + T + " = " + w.Sample(m, "vdx_c") + ";\n";
            break;
        case 74: case 76: case 77: {
            body += "    vdx_s = " + src + ";\n";
            body += "    vdx_n = vec3(" + (m >= 2 ? "T" + std::to_string(m - 2) + ".x" : std::string("0.0")) + ", " +
                    (m >= 1 ? "T" + std::to_string(m - 1) + ".x" : std::string("0.0")) + ", " + Dot3(tc, "vdx_s") +
                    ");\n";
            if (ins.op == 74) {
                body += "    vdx_c = vec4(vdx_n, 0.0);\n";
            } else {
                std::string e = "vec3(0.0)";
                if (ins.op == 76 && o.size() > 2)
                    e = "(" + w.Constant(o[2]) + ").xyz";
                else if (ins.op == 77 && m >= 2)
                    e = "vec3(vd_tc[" + std::to_string(m - 2) + "].w, vd_tc[" + std::to_string(m - 1) +
                        "].w, vd_tc[" + std::to_string(m) + "].w)";
                body += "    vdx_c = vdx_reflect(vdx_n, " + e + ");\n";
            }
            body += "    " + T + " = " + w.Sample(m, "vdx_c") + ";\n";
            break;
        }
        default: break;  // texkill acts in the arithmetic pass
        }
    }

    // 2. Every instruction in order over r0-r1, t0-t3 (texture results come
    // from T), with the -1..1 range, the result shift and saturation.
    w.defs = {};
    bool coissued = std::any_of(list.begin(), list.end(), [](const Instruction &i) { return i.coissue; });
    for (const Instruction &ins : list) {
        const auto &o = ins.operands;
        if (ins.op == kOpDef) {
            w.Def(ins);
            continue;
        }
        if (ins.op == 0 || o.empty())
            continue;
        uint32_t dst = o[0];
        // A co-issued instruction reads r and t as they were before its
        // partner wrote them.
        if (coissued && !ins.coissue)
            body += "    rb0 = r0; rb1 = r1; tb0 = t0; tb1 = t1; tb2 = t2; tb3 = t3;\n";
        auto source = [&](size_t k) -> std::string {
            if (k >= o.size())
                return "vec4(0.0)";
            uint32_t token = o[k], type = RegType(token), num = RegNum(token);
            std::string reg = "vec4(0.0)";
            std::string pre = ins.coissue ? "b" : "";
            if (type == kRegTemp && num < 2)
                reg = "r" + pre + std::to_string(num);
            else if (type == kRegInput && num < 2)
                reg = "v" + std::to_string(num);
            else if (type == kRegConst && num < 8)
                reg = "(" + w.Constant(num) + ")";
            else if (type == kRegAddrOrTexture && num < 4)
                reg = "t" + pre + std::to_string(num);
            return Modified(token, reg + Swizzle(token));
        };
        std::string r;
        bool arithmetic = true;
        switch (ins.op) {
        case 64: case 66: case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 76: case 77:
            r = "T" + std::to_string(dst & 3);
            arithmetic = false;
            break;
        case 65:  // texkill: any of x, y, z below 0 drops the pixel
            body += "    if (any(lessThan(vd_tc[" + std::to_string(dst & 3) + "].xyz, vec3(0.0)))) discard;\n";
            continue;
        case 1: r = source(1); break;
        case 2: r = source(1) + " + " + source(2); break;
        case 3: r = source(1) + " - " + source(2); break;
        case 4: r = source(1) + " * " + source(2) + " + " + source(3); break;
        case 5: r = source(1) + " * " + source(2); break;
        case 8:
            body += "    vdx_a = " + source(1) + ";\n    vdx_b = " + source(2) + ";\n";
            r = "vec4(" + Dot3("vdx_a", "vdx_b") + ")";
            break;
        case 18:
            body += "    vdx_a = " + source(1) + ";\n";
            r = "vdx_a * " + source(2) + " + (1.0 - vdx_a) * " + source(3);
            break;
        case 80: r = "mix(" + source(3) + ", " + source(2) + ", greaterThan(" + source(1) + ", vec4(0.5)))"; break;
        default: return Fail(why, "pixel program: instruction " + std::to_string(ins.op) + " is not carried");
        }
        if (arithmetic) {
            int shift = int((dst >> 24) & 0xF);
            if (shift >= 8)
                shift -= 16;
            float scale = shift >= 0 ? float(1 << shift) : 1.0f / float(1 << -shift);
            bool saturate = ((dst >> 20) & 0xF) == 1;
            r = "(" + r + ")";
            if (scale != 1.0f)
                r += " * " + Literal(scale);
            r = saturate ? "clamp(" + r + ", 0.0, 1.0)" : "clamp(" + r + ", -1.0, 1.0)";
        }
        body += "    vdx_r = " + r + ";\n";
        uint32_t type = RegType(dst), num = RegNum(dst), mask = (dst >> 16) & 0xF;
        if (type == kRegTemp && num < 2)
            body += "    " + Masked("r" + std::to_string(num), mask, "vdx_r");
        else if (type == kRegAddrOrTexture && num < 4)
            body += "    " + Masked("t" + std::to_string(num), mask, "vdx_r");
    }

    std::string &g = out->glsl;
    for (uint32_t m = 0; m < kPixelStages; ++m)
        if (out->samplerMask & (1u << m))
            g += std::string("uniform ") + ((cubeMask & (1u << m)) ? "samplerCube" : "sampler2D") + " vd_s" +
                 std::to_string(m) + ";\n";
    g += "uniform vec4 vd_pc[8];\n";
    if (w.bump)
        g += "uniform vec4 vd_bump[4];\n";
    if (w.luminance)
        g += "uniform vec2 vd_lum[4];\n"
             "float vdx_luminance(float z, vec2 l) {\n"
             "    float x = z * l.x + l.y;\n"
             "    return isinf(x) || isnan(x) ? 0.0 : clamp(x, 0.0, 1.0);\n"
             "}\n";
    if (w.projected)
        g += "uniform int vd_texProj[4];\n"
             "vec4 vdx_project(vec4 c, int n) {\n"
             "    float d = n >= 2 && n <= 4 ? c[n - 1] : 1.0;\n"
             "    return vec4(c.x / d, c.y / d, c.z, c.w);\n"
             "}\n";
    // R = 2 (N.E) / (N.N) N - E
    g += "vec4 vdx_reflect(vec3 n, vec3 e) {\n"
         "    float nn = n.x * n.x + n.y * n.y + n.z * n.z;\n"
         "    float s = nn != 0.0 ? 2.0 * (n.x * e.x + n.y * e.y + n.z * e.z) / nn : 0.0;\n"
         "    return vec4(s * n - e, 0.0);\n"
         "}\n";
    g += "vec4 vd_pixel_program(vec4 v0, vec4 v1, vec4 vd_tc[8]) {\n"
         "    vec4 r0 = vec4(0.0), r1 = vec4(0.0), t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n"
         "    vec4 rb0 = vec4(0.0), rb1 = vec4(0.0), tb0 = vec4(0.0), tb1 = vec4(0.0), tb2 = vec4(0.0), "
         "tb3 = vec4(0.0);\n"
         "    vec4 T0 = vec4(0.0), T1 = vec4(0.0), T2 = vec4(0.0), T3 = vec4(0.0);\n"
         "    vec4 vdx_a, vdx_b, vdx_c, vdx_r, vdx_s;\n"
         "    vec3 vdx_n;\n";
    g += body;
    g += "    return r0;\n}\n";
    return true;
}

}  // namespace XlateText

bool XlateVertexProgram(const uint32_t *tokens, size_t count, XlateResult *out, std::string *why) {
    return XlateText::VertexProgram(tokens, count, out, why);
}

bool XlatePixelProgram(const uint32_t *tokens, size_t count, uint32_t cubeMask, XlateResult *out,
                       std::string *why) {
    return XlateText::PixelProgram(tokens, count, cubeMask, out, why);
}

}  // namespace IPlatGl
