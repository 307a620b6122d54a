// Creation-time checks of vertex declarations, vertex formats and shader
// token streams (vs_1_1, ps_1_1), with the limits the debug runtime applies.
// Every reader stays within the count it is given.
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/D3d/PlatD3dCore.h"

namespace IPlatD3d {

namespace {

// Register type 3 has two meanings: the address register in a vertex shader and a texture register
// in a pixel shader.
constexpr uint32_t kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddrOrTexture = 3, kRegRastOut = 4,
                   kRegAttrOut = 5, kRegTexCrdOut = 6;
constexpr uint32_t kOpComment = 0xFFFE, kOpEnd = 0xFFFF;

// Bit 31 marks an operand token and is masked off here, so callers test it themselves. For
// example, 0x90E40001 is type 1, number 1: input v1.
uint32_t RegType(DWORD token) { return (token >> 28) & 7; }
uint32_t RegNum(DWORD token) { return token & 0x7FF; }

// One row per instruction, shared by both validators, the splitter and the interpreter. dst and
// src count operand tokens, and these counts decide where the next instruction starts; a wrong one
// would shift everything after it.
struct OpInfo {
    uint16_t op;
    uint8_t dst;
    uint8_t src;
    // It doubles as the test for whether the instruction exists in a vertex shader at all.
    uint8_t slots;  // vertex shaders; 0 = not a vertex instruction
    uint8_t pixel;  // 0 no, 1 arithmetic, 2 texture address, 3 def
    const char *name;
};
const OpInfo kOps[] = {
    {0, 0, 0, 1, 1, "nop"},          {1, 1, 1, 1, 1, "mov"},          {2, 1, 2, 1, 1, "add"},
    {3, 1, 2, 1, 1, "sub"},          {4, 1, 3, 1, 1, "mad"},          {5, 1, 2, 1, 1, "mul"},
    {6, 1, 1, 1, 0, "rcp"},          {7, 1, 1, 1, 0, "rsq"},          {8, 1, 2, 1, 1, "dp3"},
    {9, 1, 2, 1, 0, "dp4"},          {10, 1, 2, 1, 0, "min"},         {11, 1, 2, 1, 0, "max"},
    {12, 1, 2, 1, 0, "slt"},         {13, 1, 2, 1, 0, "sge"},         {14, 1, 1, 12, 0, "exp"},
    {15, 1, 1, 12, 0, "log"},        {16, 1, 1, 1, 0, "lit"},         {17, 1, 2, 1, 0, "dst"},
    {18, 1, 3, 0, 1, "lrp"},         {19, 1, 1, 3, 0, "frc"},         {20, 1, 2, 4, 0, "m4x4"},
    {21, 1, 2, 3, 0, "m4x3"},        {22, 1, 2, 4, 0, "m3x4"},        {23, 1, 2, 3, 0, "m3x3"},
    {24, 1, 2, 2, 0, "m3x2"},        {64, 1, 0, 0, 2, "texcoord"},    {65, 1, 0, 0, 2, "texkill"},
    {66, 1, 0, 0, 2, "tex"},         {67, 1, 1, 0, 2, "texbem"},      {68, 1, 1, 0, 2, "texbeml"},
    {69, 1, 1, 0, 2, "texreg2ar"},   {70, 1, 1, 0, 2, "texreg2gb"},   {71, 1, 1, 0, 2, "texm3x2pad"},
    {72, 1, 1, 0, 2, "texm3x2tex"},  {73, 1, 1, 0, 2, "texm3x3pad"},  {74, 1, 1, 0, 2, "texm3x3tex"},
    {76, 1, 2, 0, 2, "texm3x3spec"}, {77, 1, 1, 0, 2, "texm3x3vspec"}, {78, 1, 1, 1, 0, "expp"},
    {79, 1, 1, 1, 0, "logp"},        {80, 1, 3, 0, 1, "cnd"},         {81, 1, 0, 0, 3, "def"},
};

// A linear search, so the order of the table does not matter. Null means the opcode is unknown.
const OpInfo *FindOp(uint32_t op) {
    for (const OpInfo &info : kOps)
        if (info.op == op)
            return &info;
    return nullptr;
}

// The result is false in every case, so a caller can report and return in one statement. The text
// is optional; the interpreter passes no string.
bool Fail(std::string *why, const char *text, size_t at) {
    if (why)
        *why = std::string(text) + " at token " + std::to_string(at);
    return false;
}

enum class Step { Instruction, End, Error };

// Moves i to the next instruction token, stepping over comments by their
// stated length; never reads at or past count.
Step NextInstruction(const DWORD *tokens, size_t count, size_t *i, std::string *why) {
    while (*i < count) {
        DWORD t = tokens[*i];
        // A set bit 31 here means the walk is out of step with the instructions. The comma
        // expression writes the reason first and then yields the error.
        if (t & 0x80000000u)
            return Fail(why, "operand where an instruction was expected", *i), Step::Error;
        uint32_t op = t & 0xFFFF;
        if (op == kOpEnd)
            return Step::End;
        if (op != kOpComment)
            return Step::Instruction;
        size_t n = (t >> 16) & 0x7FFF;
        // Compares with the tokens left after this one; i is below count, so the subtraction
        // cannot wrap. With count 10 and i 6 there are 3 left: a length of 3 passes and ends at
        // 10, a length of 4 is an error.
        if (count - *i - 1 < n)
            return Fail(why, "comment past the end", *i), Step::Error;
        *i += n + 1;
    }
    return Fail(why, "shader without end token", count), Step::Error;
}

}  // namespace

// Finds the length of a stream whose size the caller does not know, including the version and end
// tokens. 0 means a null pointer or no end within the limit.
size_t ShaderLength(const DWORD *tokens, size_t limit) {
    if (!tokens)
        return 0;
    // Starts at 1 because token 0 is the version.
    for (size_t i = 1; i < limit; ++i) {
        DWORD t = tokens[i];
        if ((t & 0xFFFF) == kOpEnd && (t & 0x80000000u) == 0)
            return i + 1;
        // Jumps over the comment so that its contents cannot pass for an end token. At i = 3 with
        // length 5, i becomes 8 and the loop goes on at 9.
        if ((t & 0xFFFF) == kOpComment && (t & 0x80000000u) == 0)
            i += (t >> 16) & 0x7FFF;
    }
    return 0;
}

// The counterpart for declarations, which have no version token, so the walk starts at 0. The
// result includes the end token, and 0 again means none was found.
size_t DeclarationLength(const DWORD *tokens, size_t limit) {
    if (!tokens)
        return 0;
    for (size_t i = 0; i < limit; ++i) {
        DWORD t = tokens[i];
        if (t == D3DVSD_END)
            return i + 1;
        uint32_t kind = t >> 29;
        // Constant data are raw floats and must not be read as tokens. Two constants at i = 3 fill
        // tokens 4 to 11; i becomes 11 and the loop moves on to 12. Extension data are counted in
        // single tokens.
        if (kind == 4)
            i += ((t >> 25) & 0xF) * 4;
        else if (kind == 5)
            i += (t >> 24) & 0x1F;
    }
    return 0;
}

// Bytes per element, in the order FLOAT1 to FLOAT4, D3DCOLOR, UBYTE4, SHORT2, SHORT4. An unknown
// type gives 0.
uint32_t DeclTypeSize(uint32_t type) {
    static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8};
    return type < 8 ? kSizes[type] : 0;
}

bool ParseDeclaration(const DWORD *tokens, size_t count, bool ubyte4, uint32_t constants, Declaration *out,
                      std::string *why) {
    // Built in a local and copied out at the end token, so a refused declaration leaves the
    // caller's copy untouched.
    Declaration d;
    int stream = -1;
    // One bit per input register, shared by all streams: a register may be loaded once in the
    // whole declaration, not once per stream.
    uint32_t loaded = 0;
    for (size_t i = 0; i < count; ++i) {
        DWORD t = tokens[i];
        if (t == D3DVSD_END) {
            *out = d;
            return true;
        }
        // The top three bits give the kind of token.
        switch (t >> 29) {
        case 0:
            if (t != 0)
                return Fail(why, "malformed no-op token", i);
            break;
        case 1:
            if (t & 0x10000000u)
                return Fail(why, "tessellator streams are not supported", i);
            if ((t & 0x0FFFFFFFu) > 15)
                return Fail(why, "stream number beyond 15", i);
            stream = int(t & 0xF);
            // Each stream may open once, so its stride can serve as a running offset that starts
            // from zero.
            if (d.streams & (1u << stream))
                return Fail(why, "stream declared twice", i);
            d.streams |= uint16_t(1u << stream);
            break;
        case 2: {
            if (stream < 0)
                return Fail(why, "stream data before a stream token", i);
            if (t & 0x10000000u) {  // skip
                // A skip counts in units of 4 bytes and moves the offset without adding an
                // element: a count of 3 leaves 12 bytes unread.
                d.stride[stream] += ((t >> 16) & 0xF) * 4;
                break;
            }
            uint32_t type = (t >> 16) & 0xF, reg = t & 0x1F;
            if (type > 7)
                return Fail(why, "unknown data type", i);
            if (type == D3DVSDT_UBYTE4 && !ubyte4)
                return Fail(why, "UBYTE4 data are not supported by this adapter", i);
            if (reg > 15)
                return Fail(why, "input register beyond v15", i);
            if (loaded & (1u << reg))
                return Fail(why, "input register loaded twice", i);
            loaded |= 1u << reg;
            // The offset of an element is the stride reached so far. A FLOAT3 followed by a
            // D3DCOLOR lands at 0 and 12, and the stride ends at 16.
            d.elements.push_back({uint8_t(stream), uint8_t(type), uint8_t(reg), uint16_t(d.stride[stream])});
            d.stride[stream] += DeclTypeSize(type);
            break;
        }
        case 4: {
            uint32_t n = (t >> 25) & 0xF, address = t & 0x7F;
            // Both numbers come from narrow bit fields, so the sum cannot overflow. With 96
            // registers, address 94 and count 4 would reach 98 and are refused.
            if (address + n > constants)
                return Fail(why, "constants beyond the last register", i);
            // This must pass before the copy below, which reads four tokens for each constant.
            if (count - i - 1 < size_t(n) * 4)
                return Fail(why, "constant data past the end", i);
            for (uint32_t k = 0; k < n; ++k) {
                std::array<float, 4> v;
                // The tokens hold the bit patterns of floats, so they are copied as bytes and not
                // converted as numbers.
                memcpy(v.data(), tokens + i + 1 + k * 4, 16);
                d.constants.push_back({address + k, v});
            }
            // Leaves i on the last data token; the loop's own increment then reaches the next real
            // token.
            i += size_t(n) * 4;
            break;
        }
        case 5: {
            uint32_t n = (t >> 24) & 0x1F;
            if (count - i - 1 < n)
                return Fail(why, "extension data past the end", i);
            i += n;
            break;
        }
        default:
            return Fail(why, "unknown declaration token", i);
        }
    }
    return Fail(why, "declaration without end token", count);
}

// Builds the same Declaration from a vertex format code, with everything in stream 0. The elements
// must be added in the memory order the format fixes, since each offset is the sum of the sizes
// before it. XYZ, NORMAL and one FLOAT2 set give offsets 0, 12 and 24 and a stride of 32.
bool FvfDeclaration(DWORD fvf, Declaration *out, std::string *why) {
    Declaration d;
    d.fvf = fvf;
    d.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    d.streams = 1;
    if (fvf & (D3DFVF_RESERVED0 | 0xE000u))
        return Fail(why, "reserved bits in vertex format", 0);
    uint32_t position = fvf & D3DFVF_POSITION_MASK;
    uint32_t offset = 0;
    auto add = [&](uint32_t type, uint32_t reg) {
        d.elements.push_back({0, uint8_t(type), uint8_t(reg), uint16_t(offset)});
        offset += DeclTypeSize(type);
    };
    if (position == 0)
        return Fail(why, "vertex format without position", 0);
    if (position == D3DFVF_XYZRHW) {
        add(D3DVSDT_FLOAT4, 0);
    } else {
        add(D3DVSDT_FLOAT3, 0);
        if (position != D3DFVF_XYZ) {
            // The position codes XYZB1 and up are 2 apart, so XYZB3 gives 3. With LASTBETA_UBYTE4
            // the last of them holds indices: two weights go to register 1 as FLOAT2, then four
            // index bytes to register 2.
            uint32_t betas = (position - D3DFVF_XYZB1) / 2 + 1;  // XYZB1 .. XYZB5
            bool lastIndices = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
            uint32_t weights = lastIndices ? betas - 1 : betas;
            // FLOAT1 is type 0, hence the minus one. XYZB1 with indices has no weights left and
            // adds only the indices.
            if (weights > 0)
                add(weights - 1, 1);  // FLOAT1 .. FLOAT4
            if (lastIndices)
                add(D3DVSDT_UBYTE4, 2);
        }
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DVSDT_FLOAT3, 3);
    if (fvf & D3DFVF_PSIZE)
        add(D3DVSDT_FLOAT1, 4);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DVSDT_D3DCOLOR, 5);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DVSDT_D3DCOLOR, 6);
    // The field is wide enough for counts above 8, so the limit has to be tested.
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8)
        return Fail(why, "more than eight texture coordinate sets", 0);
    // Indexed by the two-bit size code of a set, in which 0 means two floats and 3 means one. The
    // codes start at bit 16, so set 1 uses bits 18 and 19.
    static const uint32_t kTexType[] = {D3DVSDT_FLOAT2, D3DVSDT_FLOAT3, D3DVSDT_FLOAT4, D3DVSDT_FLOAT1};
    for (uint32_t i = 0; i < sets; ++i)
        add(kTexType[(fvf >> (16 + 2 * i)) & 3], 7 + i);
    d.stride[0] = offset;
    *out = d;
    return true;
}

// Takes the dcl and def instructions out of a shader and returns them as lists; the remaining
// instructions form a plain stream that ValidateVertexShader() can accept, as it refuses both.
// Comments are dropped on the way. After a failure the output lists may be partly filled.
bool SplitVertexShader9(const DWORD *tokens, size_t count, std::vector<DWORD> *plain,
                        std::vector<VsBinding> *inputs, std::vector<std::pair<uint32_t, std::array<float, 4>>> *defs,
                        std::string *why) {
    if (count == 0 || !tokens)
        return Fail(why, "empty shader", 0);
    if (tokens[0] != D3DVS_VERSION(1, 1))
        return Fail(why, "not a vs_1_1 version token", 0);
    plain->assign(1, tokens[0]);
    inputs->clear();
    defs->clear();
    size_t i = 1;
    for (;;) {
        Step step = NextInstruction(tokens, count, &i, why);
        if (step == Step::Error)
            return false;
        DWORD t = tokens[i];
        uint32_t op = t & 0xFFFF;
        if (step == Step::End) {
            plain->push_back(t);
            return true;
        }
        // dcl and def are handled before the table lookup: dcl is not in the table, and def is
        // listed there as no vertex instruction.
        if (op == D3DSIO_DCL) {
            if (count - i - 1 < 2)
                return Fail(why, "operands past the end", i);
            DWORD usage = tokens[i + 1], reg = tokens[i + 2];
            uint32_t kind = usage & 0x1F, index = (usage >> 16) & 0xF;
            // Besides the marker in bit 31, only the usage in bits 0-4 and its index in bits 16-19
            // may be set; the mask covers all other bits.
            if (!(usage & 0x80000000u) || kind > D3DDECLUSAGE_SAMPLE || (usage & 0x7FF0FFE0u))
                return Fail(why, "invalid dcl usage", i + 1);
            if (!(reg & 0x80000000u) || RegType(reg) != kRegInput || RegNum(reg) >= 16)
                return Fail(why, "dcl of a register that is no input", i + 2);
            // Neither side may repeat, so that each register has one usage and each usage leads to
            // one register.
            for (const VsBinding &b : *inputs)
                if (b.reg == RegNum(reg) || (b.usage == kind && b.index == index))
                    return Fail(why, "input or usage declared twice", i);
            inputs->push_back({uint8_t(RegNum(reg)), uint8_t(kind), uint8_t(index)});
            i += 3;
            continue;
        }
        if (op == D3DSIO_DEF) {
            if (count - i - 1 < 5)
                return Fail(why, "operands past the end", i);
            DWORD reg = tokens[i + 1];
            if (!(reg & 0x80000000u) || RegType(reg) != kRegConst || RegNum(reg) >= 96)
                return Fail(why, "def of a register that is no constant", i + 1);
            std::array<float, 4> value;
            // Read as bytes for the same reason as declaration constants; the count test above has
            // made sure that all four values are there.
            memcpy(value.data(), &tokens[i + 2], 16);
            defs->push_back({RegNum(reg), value});
            // Instruction, register and four values make 6 tokens.
            i += 6;
            continue;
        }
        const OpInfo *o = FindOp(op);
        if (!o || o->slots == 0)
            return Fail(why, "instruction not in vs_1_1", i);
        // Includes the instruction token itself, so mad takes 1 + 1 + 3 = 5 tokens.
        size_t n = 1 + size_t(o->dst) + o->src;
        if (count - i < n)
            return Fail(why, "operands past the end", i);
        // Operands are copied as they are; their register numbers and modifiers are left for
        // ValidateVertexShader() to judge.
        plain->insert(plain->end(), tokens + i, tokens + i + n);
        i += n;
    }
}

// Checks a stream in one pass, with constants as the number of constant registers available. The
// result goes to info only when the end token is reached and all checks hold; info may be null.
bool ValidateVertexShader(const DWORD *tokens, size_t count, uint32_t constants, ShaderInfo *info,
                          std::string *why) {
    ShaderInfo s;
    if (count == 0 || !tokens)
        return Fail(why, "empty shader", 0);
    if (tokens[0] != D3DVS_VERSION(1, 1) && tokens[0] != D3DVS_VERSION(1, 0))
        return Fail(why, "not a vs_1_0 or vs_1_1 version token", 0);
    bool wrotePosition = false;
    size_t i = 1;
    for (;;) {
        Step step = NextInstruction(tokens, count, &i, why);
        if (step == Step::Error)
            return false;
        DWORD t = tokens[i];
        uint32_t op = t & 0xFFFF;
        if (step == Step::End) {
            // This can be decided only at the end, since any instruction may be the one that
            // writes the position.
            if (!wrotePosition)
                return Fail(why, "oPos is never written", i);
            if (s.slots > 128)
                return Fail(why, "more than 128 instruction slots", i);
            // Counts the version token and the end token as well.
            s.tokens = uint32_t(i + 1);
            if (info)
                *info = s;
            return true;
        }
        const OpInfo *o = FindOp(op);
        if (!o || o->slots == 0)
            return Fail(why, "instruction not in vs_1_1", i);
        if (t & 0xFFFF0000u)
            return Fail(why, "instruction token with control bits", i);
        if (count - i - 1 < size_t(o->dst) + o->src)
            return Fail(why, "operands past the end", i);
        // Matrix macros cost as many slots as the instructions they stand for. 32 m4x4 make 128
        // slots and pass; one more makes 132 and fails.
        s.slots += o->slots;
        if (s.slots > 128)
            return Fail(why, "more than 128 instruction slots", i);
        size_t at = i + 1;
        if (o->dst) {
            DWORD d = tokens[at];
            uint32_t type = RegType(d), num = RegNum(d);
            // A destination needs the marker bit and may have neither relative addressing nor a
            // shift or modifier in bits 20-27. The chain below adds the range for each register
            // type.
            bool ok = (d & 0x80000000u) && !(d & 0x2000) && ((d >> 20) & 0xFF) == 0;
            if (type == kRegTemp)
                ok = ok && num < 12;
            else if (type == kRegAddrOrTexture)
                ok = ok && num == 0 && op == 1;
            else if (type == kRegRastOut)
                ok = ok && num < 3;
            else if (type == kRegAttrOut)
                ok = ok && num < 2;
            else if (type == kRegTexCrdOut)
                ok = ok && num < 8;
            else
                ok = false;
            if (!ok)
                return Fail(why, "invalid destination register", at);
            // A write to any component counts; the mask is not looked at.
            if (type == kRegRastOut && num == 0)
                wrotePosition = true;
            ++at;
        }
        // These limits hold for one instruction, so they start afresh each time.
        int constReg = -1, inputReg = -1, temps = 0;
        for (uint32_t k = 0; k < o->src; ++k, ++at) {
            DWORD src = tokens[at];
            uint32_t type = RegType(src), num = RegNum(src), mod = (src >> 24) & 0xF;
            bool relative = (src & 0x2000) != 0;
            // Modifier 0 is none and 1 is negate, the two that ReadSource() carries out.
            if (!(src & 0x80000000u) || mod > 1)
                return Fail(why, "invalid source operand", at);
            if (relative && type != kRegConst)
                return Fail(why, "relative addressing outside the constants", at);
            if (type == kRegTemp) {
                if (num >= 12)
                    return Fail(why, "temporary beyond r11", at);
                if (++temps > 3)
                    return Fail(why, "more than three temporaries read", at);
            } else if (type == kRegInput) {
                if (num >= 16)
                    return Fail(why, "input beyond v15", at);
                // Reading one input twice is fine: mul r0, v1, v1 passes, but mul r0, v1, v2 is
                // refused.
                if (inputReg >= 0 && inputReg != int(num))
                    return Fail(why, "more than one input register read", at);
                inputReg = int(num);
                s.inputsRead |= 1u << num;
            } else if (type == kRegConst) {
                // A relative index depends on a0, which is known only when the program runs;
                // ReadSource() does the range test then.
                if (!relative && num >= constants)
                    return Fail(why, "constant beyond the last register", at);
                // Bit 16 lies above any register number and keeps the two forms apart: c4 has key
                // 4 and c[a0 + 4] has key 0x10004, so using both in one instruction is refused.
                int key = relative ? int(num) | 0x10000 : int(num);
                if (constReg >= 0 && constReg != key)
                    return Fail(why, "more than one constant register read", at);
                constReg = key;
            } else {
                return Fail(why, "invalid source register", at);
            }
        }
        i = at;
    }
}

// Beyond operand checks, this tracks which registers have been written, so that a read of an unset
// one is refused. Texture instructions must come before arithmetic ones.
bool ValidatePixelShader(const DWORD *tokens, size_t count, ShaderInfo *info, std::string *why) {
    ShaderInfo s;
    if (count == 0 || !tokens)
        return Fail(why, "empty shader", 0);
    if (tokens[0] != D3DPS_VERSION(1, 1) && tokens[0] != D3DPS_VERSION(1, 0))
        return Fail(why, "not a ps_1_0 or ps_1_1 version token", 0);
    uint32_t written = 0;  // bits 0-1 r0-r1, bits 2-5 t0-t3
    size_t i = 1;
    for (;;) {
        Step step = NextInstruction(tokens, count, &i, why);
        if (step == Step::Error)
            return false;
        DWORD t = tokens[i];
        uint32_t op = t & 0xFFFF;
        if (step == Step::End) {
            // r0 holds the colour a pixel shader returns, so it must have been written.
            if (!(written & 1))
                return Fail(why, "r0 is never written", i);
            s.tokens = uint32_t(i + 1);
            if (info)
                *info = s;
            return true;
        }
        const OpInfo *o = FindOp(op);
        if (!o || o->pixel == 0)
            return Fail(why, "instruction not in ps_1_1", i);
        // The mask leaves out bit 30, the co-issue flag, which is the one control bit allowed
        // here.
        if (t & 0xBFFF0000u)
            return Fail(why, "instruction token with control bits", i);
        bool coissue = (t & 0x40000000u) != 0;
        // A def carries four raw values that src does not count, which makes 1 + 0 + 4 = 5
        // operands.
        size_t operands = size_t(o->dst) + o->src + (o->pixel == 3 ? 4 : 0);
        if (count - i - 1 < operands)
            return Fail(why, "operands past the end", i);
        size_t at = i + 1;
        if (o->pixel == 3) {  // def c#, four values
            DWORD d = tokens[at];
            if (!(d & 0x80000000u) || RegType(d) != kRegConst || RegNum(d) >= 8)
                return Fail(why, "def outside c0-c7", at);
            // Steps over the register and its four values. Because of the early continue, a def
            // counts toward neither instruction limit.
            i = at + 5;
            continue;
        }
        if (o->pixel == 2) {
            // The phase needs no flag of its own; a nonzero arithmetic count shows that the
            // texture part is over.
            if (s.arithmeticOps > 0)
                return Fail(why, "texture instruction after an arithmetic one", i);
            if (++s.textureOps > 4)
                return Fail(why, "more than 4 texture instructions", i);
        } else if (op != 0 && !coissue) {
            if (++s.arithmeticOps > 8)
                return Fail(why, "more than 8 arithmetic instructions", i);
        }
        // Held back until the sources have been checked. Otherwise add r0, r0, v0 as a first
        // instruction would seem to read an r0 that is already written.
        uint32_t writes = 0;
        if (o->dst) {
            DWORD d = tokens[at];
            uint32_t type = RegType(d), num = RegNum(d);
            bool ok = (d & 0x80000000u) != 0;
            // Temporaries can be written by arithmetic instructions only, texture registers by
            // both kinds. Register t2 maps to bit 4.
            if (type == kRegTemp && num < 2 && o->pixel == 1)
                writes = 1u << num;
            else if (type == kRegAddrOrTexture && num < 4)
                writes = 1u << (2 + num);
            else
                ok = false;
            if (!ok)
                return Fail(why, "invalid destination register", at);
            ++at;
        }
        for (uint32_t k = 0; k < o->src; ++k, ++at) {
            DWORD src = tokens[at];
            uint32_t type = RegType(src), num = RegNum(src), mod = (src >> 24) & 0xF;
            // Relative addressing does not exist here, so its bit is refused on all source types.
            if (!(src & 0x80000000u) || (src & 0x2000) || mod > 8)
                return Fail(why, "invalid source operand", at);
            if (type == kRegTemp) {
                if (num >= 2)
                    return Fail(why, "temporary beyond r1", at);
                if (!(written & (1u << num)))
                    return Fail(why, "read of an unwritten temporary", at);
            } else if (type == kRegAddrOrTexture) {
                if (num >= 4)
                    return Fail(why, "texture register beyond t3", at);
                if (!(written & (1u << (2 + num))))
                    return Fail(why, "read of an unwritten texture register", at);
            } else if (type == kRegInput) {
                if (num >= 2)
                    return Fail(why, "colour input beyond v1", at);
            } else if (type == kRegConst) {
                if (num >= 8)
                    return Fail(why, "constant beyond c7", at);
            } else {
                return Fail(why, "invalid source register", at);
            }
        }
        written |= writes;
        i = at;
    }
}


// ---------------------------------------------------------------------------
// The vertex program interpreter. Tokens were validated at creation, so
// operand counts follow the table; register numbers are still bounded here
// so that no token can reach outside the register files.
// ---------------------------------------------------------------------------
namespace {

// All state of one run. The constants and inputs are borrowed from the caller as rows of four
// floats and must outlive the run.
struct VsState {
    float r[12][4];
    float a0 = 0.0f;
    // The address value repeated in four components, so that a swizzle can read it like any other
    // register.
    float a0Read[4] = {0, 0, 0, 0};
    const float (*c)[4];
    uint32_t constants;
    const float (*v)[4];
    VsOutput *out;
};

// Fetches one operand: pick the register, reorder its components, then negate. rowOffset moves to
// a later register for the matrix macros. Whatever is out of range reads as zero.
void ReadSource(const VsState &s, DWORD token, int rowOffset, float out[4]) {
    static const float kZero[4] = {0, 0, 0, 0};
    uint32_t type = RegType(token), num = RegNum(token) + uint32_t(rowOffset);
    const float *src = kZero;
    switch (type) {
    case kRegTemp: src = num < 12 ? s.r[num] : kZero; break;
    case kRegInput: src = num < 16 ? s.v[num] : kZero; break;
    case kRegConst: {
        // The sum is taken in double (a0 holds a whole number, so it is exact
        // for every index that can hit) and tested before it becomes an
        // integer: a0 comes from vertex data and may be huge, infinite or NaN.
        // A read outside the constants gives 0; NaN fails both tests.
        double index = double(num);
        if (token & 0x2000)
            index += double(s.a0);
        // For c[a0 + 10], an a0 of -3 reads c7, and an a0 of -11 gives zero.
        src = index >= 0.0 && index < double(s.constants) ? s.c[size_t(index)] : kZero;
        break;
    }
    case kRegAddrOrTexture: src = s.a0Read; break;
    default: break;
    }
    // Two bits per component, from bit 16 up. 0xE4 keeps the order x, y, z, w; 0x00 repeats x four
    // times; 0x1B reverses the order.
    for (int i = 0; i < 4; ++i)
        out[i] = src[(token >> (16 + 2 * i)) & 3];
    if (((token >> 24) & 0xF) == 1)  // negate
        for (int i = 0; i < 4; ++i)
            out[i] = -out[i];
}

// Stores a result under its write mask. A register with no storage here leaves dst null, and the
// write is dropped.
void WriteDest(VsState &s, DWORD token, const float value[4]) {
    uint32_t type = RegType(token), num = RegNum(token), mask = (token >> 16) & 0xF;
    float *dst = nullptr;
    bool clamp = false;
    switch (type) {
    case kRegTemp: dst = num < 12 ? s.r[num] : nullptr; break;
    case kRegAddrOrTexture:
        if (mask & 1) {
            // Rounds down, not toward zero: 2.7 becomes 2 and -0.5 becomes -1. That makes a0 the
            // whole number ReadSource() counts on. Both copies must change together.
            s.a0 = std::floor(value[0]);
            s.a0Read[0] = s.a0Read[1] = s.a0Read[2] = s.a0Read[3] = s.a0;
        }
        return;
    case kRegRastOut:
        dst = num == 0 ? s.out->position : num == 1 ? s.out->fog : nullptr;
        break;
    case kRegAttrOut:
        dst = num < 2 ? s.out->colour[num] : nullptr;
        // Colours are limited to 0..1 when written. With this order of arguments, a NaN comes out
        // as 0.
        clamp = true;
        break;
    case kRegTexCrdOut: dst = num < 8 ? s.out->tex[num] : nullptr; break;
    default: break;
    }
    if (!dst)
        return;
    // Components outside the mask keep what earlier instructions wrote.
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i))
            dst[i] = clamp ? std::min(1.0f, std::max(0.0f, value[i])) : value[i];
}

float Dp(const float *a, const float *b, int n) {
    float d = 0.0f;
    for (int i = 0; i < n; ++i)
        d += a[i] * b[i];
    return d;
}

}  // namespace

// Runs the program from top to bottom for one vertex; there are no jumps. Sources are copied into
// locals before the result is written, so an instruction may overwrite a register it reads. inputs
// needs 16 rows and constants needs constantCount rows.
void RunVertexShader(const DWORD *tokens, size_t count, const float (*constants)[4], uint32_t constantCount,
                     const float inputs[16][4], VsOutput *out) {
    // The empty braces set the temporaries to zero, so one that is read before it is written gives
    // 0 and not leftover memory.
    VsState s{};
    s.c = constants;
    s.constants = constantCount;
    s.v = inputs;
    s.out = out;
    *out = VsOutput{};
    // The default for programs that never write fog. It must follow the reset of *out, which would
    // wipe it.
    out->fog[0] = 1.0f;
    size_t i = 1;
    for (;;) {
        // The end token and an error stop the run alike; what has been written to *out up to then
        // remains.
        if (NextInstruction(tokens, count, &i, nullptr) != Step::Instruction)
            return;
        uint32_t op = tokens[i] & 0xFFFF;
        const OpInfo *info = FindOp(op);
        // An unknown opcode or operands that do not fit end the run, since there is no way to tell
        // where the next instruction would start.
        if (!info || i + 1 + info->dst + info->src > count)
            return;
        DWORD dst = tokens[i + 1];
        // r starts at zero because some instructions set only part of it: m3x2 fills two
        // components, and the others are written as 0 if the mask includes them.
        float a[4] = {}, b[4] = {}, c[4] = {}, r[4] = {0, 0, 0, 0};
        if (info->src > 0)
            ReadSource(s, tokens[i + 2], 0, a);
        // Opcodes 20 to 24 are the matrix macros, which fetch their second source row by row
        // below.
        if (info->src > 1 && op < 20)
            ReadSource(s, tokens[i + 3], 0, b);
        if (info->src > 2)
            ReadSource(s, tokens[i + 4], 0, c);
        // Matrix macros read consecutive registers from their second source.
        auto rows = [&](int n, int width) {
            for (int row = 0; row < n; ++row) {
                float m[4];
                // For m4x3 r0, v0, c4 the rows come from c4, c5 and c6, and r0.x is the dot
                // product of v0 and c4.
                ReadSource(s, tokens[i + 3], row, m);
                r[row] = Dp(a, m, width);
            }
        };
        switch (op) {
        case 0: break;
        case 1: memcpy(r, a, sizeof r); break;
        case 2: for (int k = 0; k < 4; ++k) r[k] = a[k] + b[k]; break;
        case 3: for (int k = 0; k < 4; ++k) r[k] = a[k] - b[k]; break;
        case 4: for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k] + c[k]; break;
        case 5: for (int k = 0; k < 4; ++k) r[k] = a[k] * b[k]; break;
        case 6:  // 1 stays exact; either zero gives +infinity
            r[0] = r[1] = r[2] = r[3] = a[3] == 1.0f   ? 1.0f
                                        : a[3] == 0.0f ? std::numeric_limits<float>::infinity()
                                                       : 1.0f / a[3];
            break;
        // Works on the absolute value of w, so -4 gives 0.5 just as 4 does. Zero gives infinity in
        // IEEE arithmetic.
        case 7: r[0] = r[1] = r[2] = r[3] = 1.0f / std::sqrt(std::fabs(a[3])); break;
        case 8: r[0] = r[1] = r[2] = r[3] = Dp(a, b, 3); break;
        case 9: r[0] = r[1] = r[2] = r[3] = Dp(a, b, 4); break;
        // When either operand is NaN the comparison fails and b is taken, here and in max below.
        case 10: for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? a[k] : b[k]; break;
        case 11: for (int k = 0; k < 4; ++k) r[k] = a[k] >= b[k] ? a[k] : b[k]; break;
        // A NaN makes this comparison and the one in sge fail, so both give 0 for it.
        case 12: for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? 1.0f : 0.0f; break;
        case 13: for (int k = 0; k < 4; ++k) r[k] = a[k] >= b[k] ? 1.0f : 0.0f; break;
        case 14: r[0] = r[1] = r[2] = r[3] = std::exp2(a[3]); break;
        case 15: {
            float v = std::fabs(a[3]);
            // Zero gives the lowest finite float in place of minus infinity. The sign is ignored:
            // 8 and -8 both give 3.
            r[0] = r[1] = r[2] = r[3] = v != 0.0f ? std::log2(v) : -std::numeric_limits<float>::max();
            break;
        }
        case 16: {  // lit: x = N.L, y = N.H, w = power within +-127.9961
            // No highlight unless both dot products are positive, whatever
            // the power (0^0 would otherwise give a full highlight at N.H = 0).
            float power = std::min(127.9961f, std::max(-127.9961f, a[3]));
            r[0] = 1.0f;
            r[1] = std::max(0.0f, a[0]);
            // With N.L = 0.5, N.H = 0.5 and a power of 2 this gives 0.25.
            r[2] = a[0] > 0.0f && a[1] > 0.0f ? std::pow(a[1], power) : 0.0f;
            r[3] = 1.0f;
            break;
        }
        // Builds a distance vector from a = (-, d*d, d*d, -) and b = (-, 1/d, -, 1/d). For d = 2
        // the result is 1, 4 * 0.5 = 2, 4 and 0.5.
        case 17: r[0] = 1.0f, r[1] = a[1] * b[1], r[2] = a[2], r[3] = b[3]; break;
        // Rounding down keeps the fraction from going negative: -1.25 gives 0.75.
        case 19: for (int k = 0; k < 4; ++k) r[k] = a[k] - std::floor(a[k]); break;
        // The first digit in a macro's name is the width of the dot product and the second is the
        // number of rows, so the arguments are in the opposite order.
        case 20: rows(4, 4); break;
        case 21: rows(3, 4); break;
        case 22: rows(4, 3); break;
        case 23: rows(3, 3); break;
        case 24: rows(2, 3); break;
        case 78: {  // expp
            float w = a[3], f = std::floor(w);
            // Splits the power into a whole and a fractional part. For w = 2.5 the result is 4,
            // 0.5 and about 5.657, and x * 2^y equals z.
            r[0] = std::exp2(f);
            r[1] = w - f;
            r[2] = std::exp2(w);
            r[3] = 1.0f;
            break;
        }
        case 79: {  // logp
            float v = std::fabs(a[3]);
            // Zero has no exponent, so it is handled apart; frexp() would return 0 for both parts
            // and lead to an exponent of -1 with a mantissa of 0.
            if (v == 0.0f) {
                r[0] = r[2] = -std::numeric_limits<float>::max();
                r[1] = 1.0f;
            } else {
                int e;
                float m = std::frexp(v, &e);  // v = m * 2^e, m in [0.5, 1)
                // frexp() puts the mantissa below 1, while the result wants it in [1, 2), so the
                // exponent drops by one and the mantissa doubles. For 10, m = 0.625 and e = 4
                // become 3 and 1.25, and 1.25 * 8 = 10.
                r[0] = float(e - 1);
                r[1] = m * 2.0f;
                r[2] = std::log2(v);
            }
            r[3] = 1.0f;
            break;
        }
        default: break;
        }
        // nop has no destination; the token after it belongs to the next instruction and must not
        // be taken for one.
        if (info->dst)
            WriteDest(s, dst, r);
        // The same table counts as in ValidateVertexShader(), so both walk a stream in the same
        // steps.
        i += 1 + info->dst + info->src;
    }
}
}  // namespace IPlatD3d
