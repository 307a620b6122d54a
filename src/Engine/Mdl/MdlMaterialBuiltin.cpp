// The built-in material program and material descriptions of the program
// builder (docs/formats/model-materials.md):
// - the program: a shader model 1.1 pixel program of 26 tokens (104 bytes)
//   that multiplies the two textures with the lit colour, with the 12
//   constant names the model passes set; one pass, whose pass-end blend is
//   the builder's argument (0 opaque, 7 blended);
// - three descriptions ("QMAT" version 4, chunks GRMT and GRSN, no DX9S:
//   the layers serve every back end), each in two variants chosen by the
//   material variant switch: two textures of an opaque material (the base
//   lit, the second multiplied; doubled in the variant), two textures of
//   any other material (the base blended by its alpha), and three textures
//   whose third is multiplied doubled.
//
// Thread rules: the game's event context's thread only.
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Internal operations and stage flags as the description's file values.
enum : uint32_t {
    kFileOpReplace = 0,   // op 0
    kFileOpBlend = 4,     // op 4: blended by the stage's alpha
    kFileOpMultiply = 12, // op 13
    kFileOpDouble = 13,   // op 14: multiplied, doubled
};
constexpr uint32_t kFileCombineMul = 0x2;
constexpr uint32_t kFileDrawAlpha = 0x8;  // kGrStageDrawAlpha one bit down
constexpr uint32_t kFileLitColour = 0x10;  // kGrStageLitColour one bit down
constexpr uint16_t kGrmtTranslucent = 0x80;
constexpr uint8_t kSortCodeOpaque = 1;  // sort order 2
constexpr uint8_t kSortCodeBlend = 8;   // sort order 11

struct Layer {
    uint32_t op, flags;
};

std::vector<uint8_t> Description(const std::vector<Layer> &layers, uint8_t sortCode, uint16_t grmtFlags) {
    const uint32_t n = uint32_t(layers.size());
    std::vector<uint8_t> out;
    // Room up front also keeps gcc 12 from a false overflow warning on the
    // first insert into an empty vector.
    out.reserve(64 + 16 * size_t(n));
    ByteWriteTag(&out, "QMAT");
    ByteWriteU32(&out, 4);
    ByteWriteTag(&out, "GRMT");
    ByteWriteU32(&out, 24);
    out.push_back(1);               // one coordinate array
    out.push_back(uint8_t(n));      // textures
    out.push_back(0);               // no texture transforms
    out.push_back(sortCode);
    out.push_back(uint8_t(grmtFlags));
    out.push_back(uint8_t(grmtFlags >> 8));
    out.push_back(0);
    out.push_back(0);               // no cube textures
    for (int level = 0; level < 4; ++level)
        ByteWriteU32(&out, (1u << n) - 1);
    ByteWriteTag(&out, "GRSN");
    ByteWriteU32(&out, 24 + 5 * 4 * n);
    ByteWriteU32(&out, n);
    for (uint32_t k = 0; k < 5; ++k)
        ByteWriteU32(&out, 24 + 4 * n * k - (4 + 4 * k));
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.op);
    for (uint32_t i = 0; i < n; ++i)
        ByteWriteU32(&out, 0);             // coordinate array 0
    for (uint32_t i = 0; i < n; ++i)
        ByteWriteU32(&out, 0xFFFFFFFFu);   // no texture transform
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.flags);
    for (uint32_t i = 0; i < n; ++i)
        ByteWriteU32(&out, i);
    return out;
}

struct Builtins {
    std::vector<uint8_t> descriptions[kMdlDescriptionCount][2];
    HGrMaterialProgram program = nullptr;
};

Builtins &Made() {
    static Builtins b;
    if (b.descriptions[0][0].empty()) {
        const Layer lit{kFileOpReplace, kFileCombineMul | kFileLitColour};
        const Layer blended{kFileOpBlend, kFileCombineMul | kFileDrawAlpha | kFileLitColour};
        const Layer mul{kFileOpMultiply, 0}, dbl{kFileOpDouble, 0};
        b.descriptions[kMdlDescriptionOpaque][0] = Description({lit, mul}, kSortCodeOpaque, 0);
        b.descriptions[kMdlDescriptionOpaque][1] = Description({lit, dbl}, kSortCodeOpaque, 0);
        b.descriptions[kMdlDescriptionBlend][0] = Description({blended, mul}, kSortCodeBlend, kGrmtTranslucent);
        b.descriptions[kMdlDescriptionBlend][1] = Description({blended, dbl}, kSortCodeBlend, kGrmtTranslucent);
        b.descriptions[kMdlDescriptionThree][0] = Description({lit, mul, dbl}, kSortCodeOpaque, 0);
        b.descriptions[kMdlDescriptionThree][1] = Description({blended, mul, dbl}, kSortCodeBlend, kGrmtTranslucent);
    }
    return b;
}

// ps.1.1: t0 and t1 sampled, r0 = t0 x t1 x v0 (the lit colour), the alpha
// of t0 x v0, saturated.
constexpr uint32_t kPixelProgram[26] = {
    0xFFFF0101u,                                     // ps.1.1
    66, 0x800F0000u | 3u << 28,                      // tex t0
    66, 0x800F0000u | 3u << 28 | 1,                  // tex t1
    5, 0x800F0000u, 0x80E40000u | 3u << 28, 0x80E40000u | 3u << 28 | 1,  // mul r0, t0, t1
    5, 0x801F0000u, 0x80E40000u, 0x80E40000u | 1u << 28,                 // mul_sat r0, r0, v0
    1, 0x80080001u, 0x80FF0000u | 3u << 28,                              // mov r1.a, t0.a
    5, 0x80180001u, 0x80FF0001u, 0x80FF0000u | 1u << 28,                 // mul_sat r1.a, r1.a, v0.a
    1, 0x80080000u, 0x80FF0001u,                                         // mov r0.a, r1.a
    0x0000FFFFu,                                     // end
};
static_assert(sizeof(kPixelProgram) == 104, "the built-in program is 104 bytes");

const char *const kProgramNames[12] = {
    "grWorldViewProj", "grWorld",     "grWorldView",  "grTexTrans0", "grTexTrans1",  "grHazeHeight",
    "grHazeParams",    "grHazeColor", "grLightColor", "grAmbient",   "grLightDir",   "grMaterialColor",
};

}  // namespace

HGrMaterialProgram MdlBuiltinProgram() {
    Builtins &b = Made();
    if (!b.program)
        b.program = GrMaterialProgramCreate(0, sizeof(kPixelProgram), kPixelProgram, 12, kProgramNames);
    return b.program;
}

void MdlReleaseBuiltinMaterials() {
    Builtins &b = Made();
    if (b.program)
        HandleClose(HandleOf(b.program));
    b.program = nullptr;
}

const uint8_t *MdlBuiltinDescription(uint32_t which, uint32_t variant, uint32_t *size) {
    ASSERTMSG(which < kMdlDescriptionCount && variant <= 1, "built-in description out of range");
    const std::vector<uint8_t> &d = Made().descriptions[which][variant & 1];
    *size = uint32_t(d.size());
    return d.data();
}

HGrMaterial MdlBuiltinProgramMaterial(const HGrTexture *textures, const uint32_t *stageFlags, const int32_t *slots,
                                      const int32_t *values, uint32_t argument, uint32_t materialFlags,
                                      uint32_t sortOrder) {
    HGrMaterialProgram program = MdlBuiltinProgram();
    if (!program)
        return nullptr;
    const uint32_t count = 2;
    return GrMaterialCreateFromPrograms(1, &program, nullptr, &count, textures, stageFlags, slots, values, &argument,
                                        materialFlags, sortOrder);
}

HGrMaterial MdlBuiltinDescriptionMaterial(uint32_t which, uint32_t n, const HGrTexture *textures,
                                          uint32_t materialFlags) {
    uint32_t size = 0;
    const uint8_t *data = MdlBuiltinDescription(which, ModelGetMaterialVariant(), &size);
    return GrMaterialCreateFromMemory(size, data, n, textures, 0, nullptr, materialFlags);
}
