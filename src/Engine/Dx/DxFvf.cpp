// The core's vertex format words as Direct3D 8 flexible vertex formats, and
// the vertex size of a flexible format. Only what the fixed-function path
// takes is mapped: position with one packed blend-index word, normal,
// diffuse and two-float texture sets.
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrGeo.h"

namespace {

struct FvfRow {
    uint32_t grBits;
    uint32_t fvfBits;
};
// Searched in order; the position with its matrix index comes before the
// bare position so that the pair is taken together.
constexpr FvfRow kFvfRows[] = {
    {GR_FVF_POSITION | GR_FVF_MATRIX_INDEX, D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4},
    {GR_FVF_POSITION, D3DFVF_XYZ},
    {GR_FVF_NORMAL, D3DFVF_NORMAL},
    {GR_FVF_DIFFUSE, D3DFVF_DIFFUSE},
};

struct SizeRow {
    uint32_t bits;
    uint32_t size;
};
// Position groups first (the blend word of XYZB1 is what is left of 0x6
// once the position bit is gone), then the texture counts 1..8.
constexpr SizeRow kSizeRows[] = {
    {D3DFVF_XYZ, 12}, {D3DFVF_XYZB1, 4}, {D3DFVF_NORMAL, 12}, {D3DFVF_DIFFUSE, 4},
};

}  // namespace

uint32_t DxFvfFromGrFvf(uint32_t format) {
    DX_ASSERT(!(format & (GR_FVF_TANGENT | GR_FVF_BINORMAL | GR_FVF_PACKED_BASIS)), "DxFvf", 33,
              "vertex basis components have no fixed-function format");
    uint32_t left = format;
    uint32_t fvf = 0;
    if (left & GR_FVF_TEX_MASK) {
        fvf = GrFvfTexSetCount(left) << D3DFVF_TEXCOUNT_SHIFT;
        left &= ~uint32_t(GR_FVF_TEX_MASK);
    }
    for (const FvfRow &row : kFvfRows) {
        if (!left)
            break;
        if ((left & row.grBits) == row.grBits) {
            fvf |= row.fvfBits;
            left &= ~row.grBits;
        }
    }
    DX_ASSERT(!left, "DxFvf", 51, "vertex format bits without a Direct3D 8 form");
    return fvf;
}

uint32_t DxFvfStride(uint32_t fvf) {
    uint32_t left = fvf & ~D3DFVF_LASTBETA_UBYTE4;
    uint32_t size = 0;
    for (const SizeRow &row : kSizeRows) {
        if (!left)
            break;
        if (left & row.bits) {
            size += row.size;
            left &= ~row.bits;
        }
    }
    const uint32_t texCount = (left & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (uint32_t n = 1; n <= 8 && left; ++n) {
        size += 8;
        if (texCount == n)
            left &= ~D3DFVF_TEXCOUNT_MASK;
    }
    DX_ASSERT(!left, "DxFvf", 74, "flexible vertex format bits without a size");
    return size;
}
