// The specialised pixel loops' eight-wide form (internal to src/Platform/D3d):
// PlatD3dRasterAvx2.cpp, compiled for AVX2 and called only where the
// processor has it, draws one set-up triangle from plain values. It takes
// the same float operations in the same order as the scalar loop in
// PlatD3dRaster.cpp, so its bits equal that loop's (and the general path's).
#pragma once

#include <cstdint>

namespace IPlatD3d {

// Decoded 4x4 blocks of a DXT level, kept while one triangle is drawn in one
// tile, so each block is decoded once there rather than once per sample.
// Slots are direct mapped by the low five bits of the block's column and
// row: the blocks a tile reads mostly land in different slots. The decoded
// texels form a window laid out as the level, wrapped every kWindow texels,
// so neighbouring texels of neighbouring blocks are neighbours there too.
struct FastBlocks {
    static constexpr uint32_t kSide = 32, kSlots = kSide * kSide, kWindow = kSide * 4;
    const uint8_t *level = nullptr;
    uint32_t pitch = 0;       // bytes per row of blocks
    uint32_t blockBytes = 0;  // 8 (DXT1) or 16
    uint32_t format = 0;      // the D3DFORMAT
    uint32_t generation = 0;  // tags of other generations are empty
    // generation << 32 | the block's byte offset in the level (below 2^31);
    // the slot of block (bx, by) is (by % kSide) * kSide + bx % kSide.
    uint64_t tag[kSlots] = {};
    // A8R8G8B8: texel (x, y) of a tagged block is
    // window[(y % kWindow) * kWindow + x % kWindow].
    uint32_t window[kWindow * kWindow] = {};
    // The same texels' channels red, green, blue, alpha as the loops take
    // them (byte / 255), at the same places.
    float channel[4][kWindow * kWindow] = {};
    // Blocks decoded in this generation; a decode can evict any other block.
    uint64_t decodes = 0;
    // Blocks known present while decodes is still stripDecodes: columns
    // stripLow..stripHigh (fewer than kSide) of block rows stripRows[0] and
    // stripRows[1].
    uint64_t stripDecodes = ~uint64_t(0);
    uint32_t stripLow = 0, stripHigh = 0, stripRows[2] = {};
};
// Decodes block (bx, by) of the level into its place in the window and tags
// it. Defined outside the AVX2 file (it is called from both).
void FastDecodeBlock(FastBlocks &blocks, uint32_t bx, uint32_t by);
// The thread's cache prepared for a new triangle on the level.
FastBlocks &FastBlocksFor(const uint8_t *level, uint32_t pitch, uint32_t format);
// The quad loops' caches, one a level of a mip-mapped texture (slot: the
// level's index modulo kFastLevelSlots, plus kFastLevelSlots for a second
// stage's texture), each prepared like the one above.
constexpr uint32_t kFastLevelSlots = 16, kFastLevelCaches = 2 * kFastLevelSlots;
FastBlocks &FastLevelBlocksFor(uint32_t slot, const uint8_t *level, uint32_t pitch, uint32_t format);

// One level of a texture as the eight-wide loop reads it.
struct FastLevel8 {
    const uint8_t *texels;
    uint32_t pitch, width, height;
    uint32_t format;     // the D3DFORMAT
    FastBlocks *blocks;  // block levels: the decoded blocks (null until first read)
    // Levels too small for the loop's reads (two-byte texels, fewer than
    // four bytes) are sampled lane by lane through sampleLanes.
    bool lanes;
};
// The sampling of one 2x2 quad of a mip-mapped texture: level l0, or l0 and
// l1 blended by f where two is set, by bilinear filtering where linear is
// set (the minification or magnification filter the quad's level of detail
// chose).
struct FastMipPick {
    uint32_t l0, l1;
    float f;
    bool two, linear;
};
// The picks of the four quads of two rows of eight pixels (quad j: pixels
// 2j and 2j + 1 of row 0 and 2j of row 1 give its differences), worked out
// by the general path's own functions outside the AVX2 file.
using FastPickMips = void (*)(const void *context, const float u[2][8], const float v[2][8], FastMipPick out[4]);
// Samples level of the context's texture at eight coordinates, as the
// general path samples it (out: red, green, blue, alpha of each lane).
using FastSampleLanes = void (*)(const void *context, uint32_t level, bool linear, const float u[8], const float v[8],
                                 float out[4][8]);

struct FastTriangle8 {
    // Edges in 1/256 pixel as the rasteriser set them up: edge i runs from
    // vertex i to vertex i + 1; bias is -1 on edges that are not top or left.
    int64_t x[3], y[3], ex[3], ey[3], bias[3];
    int32_t x0, x1, y0, y1;  // pixel bounds, inclusive, within the target
    float rhw[3], area;
    float attr[3][7];  // per vertex: diffuse r, g, b, a, then u, v, then the fog value
    // Stage 0: ops 0 select arg 1, 1 select arg 2, 2 modulate; arguments
    // 0 diffuse, 1 texture, 2 factor; alphaOp -1 keeps the diffuse alpha.
    int32_t colorOp, alphaOp;
    uint8_t colorArg[2], alphaArg[2];
    float factor[4];
    bool alphaTest;
    uint32_t alphaFunc;  // D3DCMPFUNC
    float alphaRef;
    // The level sampled (null: TEXTURE reads white). Address modes 0 wrap,
    // 1 mirror (both with power-of-two sizes), 2 clamp.
    const uint8_t *texels;
    uint32_t texPitch, texWidth, texHeight;
    int32_t addressU, addressV;
    FastBlocks *blocks;  // texture 4: the DXT level's decoded blocks
    uint8_t *target;
    uint32_t targetPitch;
    // Depth (null: none) as the general path without stencil: each pixel's
    // z from the vertices' screen depths by the barycentric weights, minus
    // the bias, held to 0..1 and rounded to zMax; compared by zFunc with
    // the stored value (the top 24 bits of 4-byte texels, all of 2-byte
    // ones) and written where it passes and zWrite is on, keeping 4-byte
    // texels' low byte.
    uint8_t *depth;
    uint32_t depthPitch, depthBytes;  // 2 or 4
    uint32_t zFunc, zMax;
    bool zWrite;
    float z[3], zBias;
    // The quad loop (levels non-null): 2x2 quads, two rows at a time from
    // even x0 and y0, pixels outside clipLeft..x1 and clipTop..y1 left
    // alone; each quad samples the levels pickMips chose.
    FastLevel8 *levels;  // levelCount of them, from level 0; blocks filled in on first use
    uint32_t levelCount;
    int32_t clipLeft, clipTop;
    // Vertex fog (the eight-wide loops only): the interpolated fog value,
    // held to 0..1, blends the stage's colour towards fogColour.
    bool fog;
    float fogColour[3];
    FastPickMips pickMips;
    FastSampleLanes sampleLanes;
    const void *pickContext;  // the context of both
};
// The caller keeps coordinates and pixel bounds within 2^23 (in 1/256
// pixel) so edge values stay below 2^51, offsets into the level below 2^31,
// and a level of two-byte texels at least 4 bytes long.

// texture: 0 none, 1 A8R8G8B8, 2 X8R8G8B8, 3 A4R4G4B4, 4 DXT1 to DXT5.
using FastRun8 = void (*)(const FastTriangle8 &t);
// Null where the build has no such loop. REQUIRES: the processor has AVX2
// (nothing in that file runs before it is asked).
FastRun8 PickFastRun8(int texture, bool linear, bool blend, bool targetAlpha);
// The loop over 2x2 quads of mip-mapped textures (texture 1 to 4; the
// triangle's levels, pickMips and clip set). REQUIRES: AVX2, as above.
FastRun8 PickFastRunMips8(int texture, bool blend, bool targetAlpha);
// The eight-wide loop's channel bytes (0..255) as floats; the tests hold it
// to the scalar path's division for every value. REQUIRES: AVX2, as above.
void WideUnorm8(const int32_t in[8], float out[8]);

}  // namespace IPlatD3d
