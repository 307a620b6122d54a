// Image library: pixel formats, images (whole mip chains in one block),
// palettes and the converter registry through which every pixel conversion
// runs.
//
// An image carries neither its format nor its size: the owner keeps them and
// passes them to every routine. Level data crosses these interfaces as one
// byte address per mip level (level 0 first) with one pitch per level (bytes
// from one row of pixels, or of 4x4 blocks, to the next); level i measures
// max(1, width >> i) by max(1, height >> i).
//
// Every failure is a failed assertion except where a routine says otherwise
// (the validators answer false). Thread rules: no shared mutable state; the
// converter registry is built on its first look-up (thread-safe) and only read
// afterwards, so any thread may convert, one user per image at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/List.h"

// ---------------------------------------------------------------------------
// Pixel formats.
// ---------------------------------------------------------------------------
using ImgFormat = uint32_t;

enum : ImgFormat {
    kImgFmtArgb8888 = 0,
    kImgFmtXrgb8888 = 1,
    kImgFmtArgb4444 = 2,
    kImgFmtArgb1555 = 3,
    kImgFmtRgb888 = 4,
    kImgFmtRgb565 = 5,
    kImgFmtRgb555 = 6,
    kImgFmtR32F = 7,
    kImgFmtAl88 = 8,
    kImgFmtAl44 = 9,
    kImgFmtAl8 = 10,
    kImgFmtL8 = 11,
    kImgFmtA8 = 12,
    kImgFmtP8 = 13,
    kImgFmtVu88 = 14,
    kImgFmtDxt1 = 15,
    kImgFmtDxt2 = 16,
    kImgFmtDxt3 = 17,
    kImgFmtDxt4 = 18,
    kImgFmtDxt5 = 19,
    kImgFmtDxtA = 20,
    kImgFmtDxtL = 21,
    kImgFmtDxtN = 22,
    kImgFmtCount = 23,
    kImgFmtNone = 23,  // the answer of a search that found nothing
};

// Format flags (ImgFmtGetFlags).
inline constexpr uint32_t IMG_FMT_BLOCKS = 0x001;        // 4x4 blocks; sizes round up to whole blocks
inline constexpr uint32_t IMG_FMT_PACKED = 0x002;        // one little-endian word laid out by the channel widths
inline constexpr uint32_t IMG_FMT_LUMINANCE = 0x004;     // packed, the red channel holding luminance
inline constexpr uint32_t IMG_FMT_PALETTED = 0x008;      // indices into a 256-entry ARGB 8888 palette
inline constexpr uint32_t IMG_FMT_COLOR = 0x010;         // carries red, green and blue
inline constexpr uint32_t IMG_FMT_ALPHA = 0x020;         // carries alpha
inline constexpr uint32_t IMG_FMT_ALPHA_1BIT = 0x040;    // alpha is on or off
inline constexpr uint32_t IMG_FMT_ALPHA_LEVELS = 0x080;  // alpha has intermediate levels
inline constexpr uint32_t IMG_FMT_INTENSITY = 0x100;     // a single grey value
inline constexpr uint32_t IMG_FMT_NORMAL_MAP = 0x200;    // DXT5-like block holding a normal map
inline constexpr uint32_t IMG_FMT_SIGNED = 0x400;        // two signed 8-bit channels

// Channel widths in bits, and masks, in the order blue, green, red, alpha.
struct ImgChannelBits {
    uint8_t blue, green, red, alpha;
};
struct ImgChannelMasks {
    uint32_t blue, green, red, alpha;
};

struct ImgSize {
    uint32_t width, height;
};

// Every query asserts a format within 0..22.
uint32_t ImgFmtGetFlags(ImgFormat format);
uint32_t ImgFmtGetBitsPerPixel(ImgFormat format);
uint32_t ImgFmtGetAlphaBits(ImgFormat format);
// (4, 4) for block formats, else (1, 1); returns *size.
ImgSize ImgFmtGetBlockSize(ImgFormat format, ImgSize *size);
// A constant wide name ("ARGB 8888"); never freed.
const char16_t *ImgFmtGetName(ImgFormat format);
// All four zero for formats without channels; returns *masks.
ImgChannelMasks ImgFmtGetChannelMasks(ImgChannelMasks *masks, ImgFormat format);
// The first format in number order with IMG_FMT_LUMINANCE (luminance != 0) or
// IMG_FMT_PACKED (luminance == 0) whose masks all equal masks; kImgFmtNone
// when none does.
ImgFormat ImgFmtFindByMasks(const ImgChannelMasks &masks, uint32_t luminance);
// One pixel value of source converted to destination. REQUIRES: both formats
// are packed or luminance formats.
uint32_t ImgFmtConvertColor(ImgFormat destination, ImgFormat source, uint32_t value);

// The one luminance formula of the converters; white gives 255 and a grey
// pixel its own level.
inline uint32_t ImgLuminance(uint32_t argb) {
    return (14443u * ((argb >> 16) & 0xFF) + 46649u * ((argb >> 8) & 0xFF) + 4701u * (argb & 0xFF)) >> 16;
}

// ---------------------------------------------------------------------------
// Images. One block: a table of T = max(12, n + 5) level pointers (null after
// the last level), the palette of a P 8 image when asked for, then the level
// data smallest level first, each level at a multiple of 4 bytes. The block's
// address is the image and is itself the level array. A cube image is six
// face pointers followed by six such chains (without palette).
// ---------------------------------------------------------------------------
using ImgImage = uint8_t **;
using ImgCubeImage = uint8_t ***;

inline constexpr uint32_t kImgPaletteEntries = 256;
inline constexpr uint32_t kImgMaxSlack = 4096;  // bytes a valid block may hold beyond its image

// Levels of a chain: one more than log2 of the longer side rounded to the
// nearest power of two (ties up). REQUIRES: both sides non-zero.
uint32_t ImgCalcLevelCount(ImgSize size);
// Bytes of level `level`, both sides rounded up to whole blocks. REQUIRES:
// block sides that are powers of two.
uint64_t ImgCalcLevelSize(ImgFormat format, ImgSize size, uint32_t level);
uint64_t ImgCalcLevelSizeBpp(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t level);

// "levels" arguments are maximum level counts, 0 meaning the full chain.
// palette (may be null): for a palettized format the block gets a palette of
// 256 ARGB 8888 entries and *palette its address; otherwise *palette = null.
// Level data is not initialised.
ImgImage ImgCreate(ImgFormat format, ImgSize size, uint32_t levels, uint32_t **palette);
ImgImage ImgCreateRaw(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels, uint32_t **palette);
// REQUIRES: not a palettized format.
ImgCubeImage ImgCreateCube(ImgFormat format, ImgSize size, uint32_t levels);
ImgCubeImage ImgCreateCubeRaw(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels);
// Frees an image or a cube image; null is allowed.
void ImgDestroy(void *image);
// Gives the chain the level count of the new level-0 size (lowered by
// levels), adding or removing levels at the large end; the levels both chains
// share keep their bytes, new large levels are uninitialised. Returns the
// image, which may have moved (the old address is then invalid). The result
// always passes ImgIsValid. REQUIRES: not a palettized format.
ImgImage ImgSetLevelCount(ImgImage image, ImgFormat format, ImgSize size, uint32_t levels);
ImgImage ImgSetLevelCountRaw(ImgImage image, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels);
// True when block is exactly an image of that format, size and level count
// (with a palette when hasPalette and the format is palettized), allowing up
// to kImgMaxSlack bytes of slack in its allocation; false for anything else,
// null included. Judges blocks from other owners: reads nothing outside the
// block.
bool ImgIsValid(const void *block, ImgFormat format, ImgSize size, uint32_t levels, uint32_t hasPalette);
bool ImgIsValidRaw(const void *block, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels,
                   uint32_t hasPalette);
// The same for a cube image. REQUIRES: not a palettized format.
bool ImgCubeIsValid(const void *block, ImgFormat format, ImgSize size, uint32_t levels);
bool ImgCubeIsValidRaw(const void *block, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels);

// ---------------------------------------------------------------------------
// Palettes. A colour map is 65,537 bytes: byte c (0..65,535) is the palette
// index for the opaque RGB 565 colour c, byte 65,536 the transparent index
// (the first entry with the smallest alpha). Only entries with alpha >= 128
// are ever chosen for a colour; a palette without such an entry maps every
// colour to the transparent index.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kImgPalMapSize = 65537;
inline constexpr uint32_t kImgPalMapTransparent = 65536;

uint8_t *ImgPalMapCreate(const uint32_t *palette);
// REQUIRES: map non-null.
void ImgPalMapDestroy(uint8_t *map);
// 1 when any of the 256 entries has an alpha other than 255.
uint32_t ImgPalHasAlpha(const uint32_t *palette);

// ---------------------------------------------------------------------------
// Converters. In every key, argument list and table the destination comes
// before the source.
// ---------------------------------------------------------------------------
inline constexpr uint32_t IMG_BLT_BLEND = 1;           // composite the source over the destination
inline constexpr uint32_t IMG_BLT_PRESERVE_ALPHA = 2;  // the destination keeps its alpha
inline constexpr uint32_t IMG_BLT_PRESERVE_RGB = 4;    // the destination keeps its colour

inline constexpr uint32_t kImgMaxLevels = 12;  // a blit converts at most this many levels

struct ImgConverterKey {
    uint32_t destination;
    uint32_t source;
    uint32_t flags;
};

// (source << 6) | (destination << 3) | flags: the fields overlap, so distinct
// keys may share a hash; look-ups compare every word.
inline uint32_t ImgConverterHash(const ImgConverterKey &key) {
    return (key.source << 6) | (key.destination << 3) | key.flags;
}

// One converter per key: one object serves exactly one (destination, source,
// flags) and converts one area of one level. The objects are made only by
// the registry's own build and never destroyed.
class CImgConverter {
public:
    // Convert reads only the source area and writes only the destination
    // area (reading it too when its flags blend with or keep destination
    // pixels); rows are reached only through the pitches; no state is kept.
    // Palettes are given only for a palettized side, the colour map only for
    // a palettized destination. On a block side the area covers
    // ceil(width / 4) x ceil(height / 4) blocks.
    virtual void Convert(uint8_t *destination, const uint32_t *destinationPalette, const uint8_t *destinationMap,
                         uint32_t destinationPitch, const uint8_t *source, const uint32_t *sourcePalette,
                         uint32_t sourcePitch, ImgSize size) const = 0;

    ImgConverterKey key;
    CListPair link;  // stored hash, the all-converters link, the bucket link

protected:
    // Stores the key and its hash and inserts the object into the registry
    // being built. REQUIRES: called from the registry's build.
    CImgConverter(ImgFormat destination, ImgFormat source, uint32_t flags);
    ~CImgConverter() = default;  // never deleted through the base
};

template <typename T>
struct CHashTable;
// The registry, built on the first call; read-only afterwards.
const CHashTable<CImgConverter> *ImgConverterRegistry();

// The first converter and, for a conversion through ARGB 8888, the second
// (else *second = null). palettesIdentical: both palette references none, or
// the same table. A missing two-step half is a failed assertion.
const CImgConverter *ImgBltFindConverter(ImgFormat destination, ImgFormat source, uint32_t flags,
                                         bool palettesIdentical, const CImgConverter **second);
// Whether a blit of these formats and flags has a converter (one, or both
// halves through ARGB 8888) and the destination has the colour or alpha the
// flags keep: the question to ask before a blit of data from outside, whose
// formats the registry may not join.
bool ImgBltCanConvert(ImgFormat destination, ImgFormat source, uint32_t flags, bool palettesIdentical);
// The packed pitch of each of levelCount levels of a chain levelWidth wide.
void ImgBltCalcPitches(ImgFormat format, uint32_t levelWidth, uint32_t levelCount, uint32_t *pitches);
// Converts levels 0..levelCount - 1 of source into destination, both of
// level-0 size `size`. Pitch arrays may be null (packed rows); a pitch of 0
// also means packed. Palettes are ignored for formats that have none and
// required for those that do. *path (optional): 1 when one converter did the
// work, 2 when it went through ARGB 8888. REQUIRES: levelCount <= 12, non-null
// level addresses for every converted level.
void ImgBltConvert(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                   const uint32_t *destinationPitches, const uint8_t *const *source, const uint32_t *sourcePalette,
                   ImgFormat sourceFormat, const uint32_t *sourcePitches, ImgSize size, uint32_t levelCount,
                   uint32_t flags, uint32_t *path);
// ImgBltConvert over any number of levels (in runs of kImgMaxLevels), packed
// rows: 2 when any run went through ARGB 8888, else 1.
uint32_t ImgBltConvertLevels(uint8_t *const *destination, const uint32_t *destinationPalette,
                             ImgFormat destinationFormat, const uint8_t *const *source, const uint32_t *sourcePalette,
                             ImgFormat sourceFormat, ImgSize dimensions, uint32_t levels, uint32_t flags);

// Level-0 pixel coordinates; a rectangle's right and bottom are exclusive.
struct ImgPoint {
    uint32_t x, y;
};
struct ImgRect {
    uint32_t left, top, right, bottom;
};

// Converts sourceRect of every source level into the destination at
// position, level i into level i with the rectangle scaled by 2^-i. The
// rectangle is cut to the space right of and below the position. Where the
// rectangle's edges fall inside pixels or blocks of a level, that level's
// interior is converted and the rest of the rectangle rebuilt from the
// destination's level above with the format's mip filter; from the first
// level where source and destination stop lining up, whole rectangles are
// rebuilt. *path (optional) as for ImgBltConvert. REQUIRES: sizes whose sides
// are powers of two and multiples of the block size; block-aligned edges; a
// non-empty cut rectangle inside the source; 1..12 levels; a destination
// format with a mip filter wherever a rebuild happens.
void ImgBltConvertRect(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                       ImgPoint position, ImgSize destinationSize, const uint32_t *destinationPitches,
                       const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                       ImgRect sourceRect, ImgSize sourceSize, const uint32_t *sourcePitches, uint32_t levelCount,
                       uint32_t flags, uint32_t *path);
// Rebuilds rect (in blocks of level `level`, level >= 1) of the destination
// from level - 1 with the format's mip filter. Pitches may be null (packed).
void ImgBltRegenerateRect(uint8_t *const *destination, ImgFormat destinationFormat, ImgSize destinationSize,
                          const uint32_t *destinationPitches, ImgSize blockSize, uint32_t blockBytes, ImgRect rect,
                          uint32_t level);

// ---------------------------------------------------------------------------
// DXT blocks. Pixel i of a block is pixel (i mod 4, i div 4) of its 4x4
// square. Colour block: u16 colour0, u16 colour1 (RGB 565), u32 of sixteen
// 2-bit indices; colour0 > colour1 is the four-colour mode, otherwise index 3
// is transparent. Explicit alpha: sixteen 4-bit alphas in two u32 words.
// Interpolated alpha: byte alpha0, byte alpha1, sixteen 3-bit codes; alpha0 >
// alpha1 is the eight-value mode, otherwise codes 6 and 7 are 0 and 255.
// ---------------------------------------------------------------------------
// How a kind stores alpha.
using ImgDxtAlphaMode = uint32_t;
inline constexpr uint32_t kImgDxtAlphaOpaque = 0;  // no alpha block; every pixel counts as opaque
inline constexpr uint32_t kImgDxtAlphaNone = 1;    // no alpha block; DXT1's transparent index
inline constexpr uint32_t kImgDxtAlphaExplicit = 2;
inline constexpr uint32_t kImgDxtAlphaInterp = 3;
// How a kind stores colour.
using ImgDxtColorMode = uint32_t;
inline constexpr uint32_t kImgDxtColorPlain = 0;
inline constexpr uint32_t kImgDxtColorPremultiplied = 1;  // colour multiplied by the decoded alpha
inline constexpr uint32_t kImgDxtColorLuminance = 2;      // alpha := brightest channel, colour divided by it
inline constexpr uint32_t kImgDxtColorNone = 3;           // the alpha block alone

struct ImgDxtModes {
    ImgDxtAlphaMode alpha;
    ImgDxtColorMode color;
};
// The (alpha mode, colour mode) pair of a DXT kind. REQUIRES: 15..22.
ImgDxtModes ImgDxtGetModes(ImgFormat format);
// Bytes of one block of a DXT kind (8 or 16). REQUIRES: 15..22.
uint32_t ImgDxtBlockBytes(ImgFormat format);

// One block into 16 ARGB 8888 pixels. Alpha mode 1: an 8-byte colour block;
// modes 2 and 3: the alpha block, then (unless colour mode 3) the colour
// block at byte 8. Colour mode 3 gives black.
void ImgDxtDecodeBlock(uint32_t out[16], const uint8_t *block, ImgDxtAlphaMode alphaMode,
                       ImgDxtColorMode colorMode);
// Replace the alpha byte of each pixel with the alpha half's, keeping colour.
void ImgDxtDecodeAlphaExplicit(uint32_t pixels[16], const uint8_t *alphaHalf);
void ImgDxtDecodeAlphaInterp(uint32_t pixels[16], const uint8_t *alphaHalf);
// The alpha of a DXT5 level at (u, v) in 0..1, nearest pixel.
uint32_t ImgSampleAlpha(const uint8_t *level, ImgFormat format, ImgSize size, float u, float v);

// One block of 16 ARGB 8888 pixels (scratch: modified in place) into 2 or 4
// little-endian words; returns the word count.
uint32_t ImgDxtEncodeBlock(uint32_t words[4], uint32_t pixels[16], ImgDxtAlphaMode alphaMode,
                           ImgDxtColorMode colorMode);
void ImgDxtEncodeAlphaExplicit(uint8_t block[8], const uint32_t pixels[16]);
void ImgDxtEncodeAlphaInterp(uint8_t block[8], const uint32_t pixels[16]);
// The colour block of the pixels whose alpha >= threshold (0 or 128); the
// rest take index 3. endpoints[0], endpoints[1] hold 565 values.
void ImgDxtEncodeColor(uint32_t endpoints[2], uint32_t *indices, const uint32_t pixels[16], uint32_t threshold);
// An 8-byte colour block of one colour (alpha ignored); three-colour mode
// only when allowed (DXT1 blocks).
void ImgDxtEncodeSolidColor(uint8_t block[8], uint32_t argb, bool allowThreeColor);
// An 8-byte interpolated alpha block of one value. REQUIRES: alpha <= 255.
void ImgDxtEncodeSolidAlpha(uint8_t block[8], uint32_t alpha);

// The encoder's luma/chroma space: 24-bit Y, Cb, Cr from 8-bit channels.
struct ImgDxtYcc {
    uint32_t y, cb, cr;
};
ImgDxtYcc ImgDxtRgbToYcc(uint32_t argb);
// Back to 0x00RRGGBB, each channel clamped.
uint32_t ImgDxtYccToRgb(ImgDxtYcc ycc);

// ---------------------------------------------------------------------------
// The own compressed texture file ("QTEX", "QTTX" for terrain): DXT levels
// whose transparent, uniform-alpha and uniform-colour blocks are coded as run
// lists; see docs/formats/qtex.md.
// ---------------------------------------------------------------------------
template <typename T>
struct CArray;

// No probe accepts a side above this: it covers every texture, screen and
// capture the program makes, and keeps the reader's allocations bounded.
inline constexpr uint32_t kImgMaxSide = 16384;

inline constexpr uint32_t QTEX_SCHEME_TRANSPARENT = 0x01;  // DXT1 fully transparent blocks
inline constexpr uint32_t QTEX_SCHEME_ALPHA4 = 0x02;       // DXT2, DXT3 uniform explicit alpha
inline constexpr uint32_t QTEX_SCHEME_ALPHA8 = 0x04;       // DXT4, DXT5, DXTA, DXTL uniform alpha
inline constexpr uint32_t QTEX_SCHEME_COLOR = 0x08;        // blocks of one common opaque colour
inline constexpr uint32_t QTEX_SCHEME_BORDER = 0x10;       // "QTTX" 256x256 level 0: frames mirrored

inline constexpr uint32_t kImgQtexMagic = 0x58455451;  // "QTEX"
inline constexpr uint32_t kImgQttxMagic = 0x58545451;  // "QTTX"

// Checks the header and the record chain; sets the format (15..22), level-0
// size and the number of records up to the end of the chain. False for
// anything malformed, zero or oversized sides included.
bool ImgQtexProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
// The largest texture side the graphics device takes: an expansion never
// builds a chain above it.
inline constexpr uint32_t kImgMaxExpandedSide = 4096;
// Whether a compact texture asks no more of its expansion than its form can
// legitimately hold: sides up to kImgMaxExpandedSide, and no level with more
// blocks than its record can describe. A record's run lists cover at most six
// blocks per bit (a run of 18 in two bits with a one-bit kind) and every
// other block costs raw words, so a level holds at most 48 blocks per byte of
// its record, plus 1,024 that may come free (the frames of the border
// scheme). True for data the probe refuses (the reader refuses it itself).
bool ImgQtexExpansionBounded(const uint8_t *data, size_t bytes);
// Decodes levelCount records into packed levels (an image made by ImgCreate).
// REQUIRES: ImgQtexProbe accepted the data with at least levelCount levels;
// no palette.
void ImgQtexRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                 uint8_t *const *levels, const uint32_t *palette);
// Replaces *out with the file. False, writing nothing, for a format without
// blocks, a side of 0 or 65,536 and more, or no levels.
bool ImgQtexWriteFile(const uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount,
                      uint32_t magic, CArray<uint8_t> *out);
// The writers by extension; the palette is ignored.
bool ImgQtexWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out);
bool ImgQttxWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out);

// ---------------------------------------------------------------------------
// Image files. A reader is a probe and a read routine; the reader list is
// tried in a fixed order on the whole file's bytes and the first probe that
// accepts them decides. A writer is chosen by the file name's extension.
// Probes check every size and offset first and never assert on file
// contents; read routines trust their own probe on the same bytes.
// ---------------------------------------------------------------------------
// Accepts the bytes when they are in this format and hold everything the
// header promises; the outs are then the format, level-0 size and number of
// levels stored.
using ImgProbeFn = bool (*)(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size,
                            uint32_t *levelCount);
// Fills levels 0..levelCount - 1 of an image made by ImgCreate (format,
// size, all levels), and the palette when one is given.
using ImgReadFn = void (*)(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                           uint8_t *const *levels, uint32_t *palette);
// Replaces *out's contents with the whole file; false when the writer does
// not take this format or level count (out's contents are then unspecified).
using ImgWriteFn = bool (*)(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                            uint32_t levelCount, CArray<uint8_t> *out);

struct ImgFileReader {
    const char *name;
    ImgProbeFn probe;
    ImgReadFn read;
};
struct ImgFileWriter {
    const char16_t *extension;
    ImgWriteFn write;
};

// The reader list in probe order (*count entries).
const ImgFileReader *ImgFileReaders(uint32_t *count);
// The first reader whose probe accepts the bytes (its outs set), or null.
const ImgFileReader *ImgFileFindReader(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size,
                                       uint32_t *levelCount);
// The extension of a file name: the text after the last '.' of its last
// component, or the whole component when it has no '.'.
const char16_t *ImgFileExtension(const char16_t *name);
// The writer of the name's extension (ASCII case folded), or null.
const ImgFileWriter *ImgFileFindWriter(const char16_t *name);
// Decodes a file in memory with the first reader that accepts it; 1 on
// success, every out (each optional) cleared first. The image is a new full
// chain; a palettized image read without a palette out becomes ARGB 8888 when
// any entry is not opaque, else RGB 888, and *depalettizePath (optional) tells
// that conversion's path (0: none). REQUIRES: no palette out without the image.
int ImgFileReadMemory(uint32_t size, const void *data, ImgImage *image, uint32_t **palette, ImgFormat *format,
                      ImgSize *dimensions, uint32_t *levelCount, uint32_t *depalettizePath);
// Encodes levelCount levels with the writer of the name's extension into
// output (emptied first); 1 on success, 0 without such a writer or when it
// refused.
int ImgFileWriteMemory(const char16_t *name, const uint8_t *const *image, const uint32_t *palette, ImgFormat format,
                       ImgSize dimensions, uint32_t levelCount, CArray<uint8_t> *output);

// Level 0's bytes with no header. False for a palettized format or a level
// count other than 1.
bool ImgRawWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);

// TGA, BMP, PCX, DCX and PSD files (docs/formats/tga.md, bmp.md, pcx.md,
// psd.md): the reader and writer routines of the lists. Each probe refuses
// zero sides and sides above kImgMaxSide; the read routines require a level
// count of 1 (DCX: at most the pages its probe counted).
bool ImgTgaProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
void ImgTgaRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// ARGB 8888, ARGB 1555, RGB 888, RGB 555, L 8, A 8 and P 8; bottom-up,
// run-length coded when that is shorter, always with the 2.0 footer.
bool ImgTgaWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);
bool ImgBmpProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
void ImgBmpRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// XRGB 8888, RGB 888, RGB 565, RGB 555 and P 8, uncoded ("bmp"), or with
// P 8 coded as RLE8 when that is shorter ("rle").
bool ImgBmpWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);
bool ImgRleWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);
bool ImgPcxProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
void ImgPcxRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// RGB 888, L 8 and P 8.
bool ImgPcxWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);
// One PCX page per level; the level count is at most the chain of page 0.
bool ImgDcxProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
void ImgDcxRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// 1 to 1,024 levels of the PCX formats.
bool ImgDcxWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);
bool ImgPsdProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount);
void ImgPsdRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// ARGB 8888, RGB 888, L 8 and P 8 as raw channels.
bool ImgPsdWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);

// XRGB 8888, one level, as a baseline JPEG of quality 95 through the
// system's encoder (loaded on the first call, once). False for other
// formats, level counts and a 0 x 0 size without loading anything, and for
// every call when the encoder is missing.
bool ImgJpegWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                  uint32_t levelCount, CArray<uint8_t> *out);

// DDS files (docs/formats/dds.md). Texture kinds of the probe.
inline constexpr uint32_t kImgDdsKind2d = 0;
inline constexpr uint32_t kImgDdsKindVolume = 1;
inline constexpr uint32_t kImgDdsKindCube = 2;

// The probe with the texture kind as a sixth out. A cube file's level count
// is what all six faces hold.
bool ImgDdsProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount,
                 uint32_t *kind);
// REQUIRES: the probe accepted the bytes with at least levelCount levels; no
// palette.
void ImgDdsRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                uint8_t *const *levels, uint32_t *palette);
// The six faces in file order (+X, -X, +Y, -Y, +Z, -Z) into six level
// arrays (an ImgCubeImage serves). REQUIRES: the probe accepted the bytes as
// a cube with at least levelCount levels.
void ImgDdsReadCube(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
                    uint8_t *const *const *faces);
// False only for a palettized format.
bool ImgDdsWrite(const uint8_t *const *levels, const uint32_t *palette, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out);

// ---------------------------------------------------------------------------
// Bicubic scaling of ARGB 8888 images (packed rows). Taps wrap around the
// source's edges; colour is weighted by alpha where the result is partly
// transparent. sharpness 0.5 is the Catmull-Rom spline, 0 blends only the
// two nearest samples. Nothing is allocated.
// ---------------------------------------------------------------------------
// ImgScaleHalve when both destination sides are powers of two and the source
// is exactly twice as wide and high, else ImgScaleBicubic. REQUIRES: no side
// of 0.
void ImgScale(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
              float sharpness);
void ImgScaleBicubic(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                     float sharpness);
// REQUIRES: the halving case of ImgScale.
void ImgScaleHalve(uint8_t *destination, ImgSize destinationSize, const uint8_t *source, ImgSize sourceSize,
                   float sharpness);

// ---------------------------------------------------------------------------
// Expansion of a compact texture (a "QTEX" file holding level 0, or a DXTN
// texture) into the full chain, as another "QTEX" file: decoded, the missing
// levels resampled in ARGB 8888, converted back and encoded, all here.
// ---------------------------------------------------------------------------
// The state of one expansion done in steps (opaque to callers).
struct ImgQtexExpansion;
// Without a slot the whole expansion runs now: 1 when the expanded file was
// written to output, 0 when loading or saving failed or a compact texture
// asks more than its form can hold (ImgQtexExpansionBounded). With a slot each call
// does one step and returns 1 while work remains; the call that ends the
// expansion returns its result, frees the state and empties the slot.
int ImgQtexFromImage(uint32_t size, const void *data, CArray<uint8_t> *output, ImgQtexExpansion **slot);

// ---------------------------------------------------------------------------
// Flips: every level mirrored in place. Uncompressed levels and DXT levels of
// whole blocks are mirrored without decoding; a level inside one block has
// its texels moved within the block; other levels go through ARGB 8888. The
// flippers live in a registry by (kind, horizontal, vertical), built on its
// first look-up: kinds 8, 16, 24, 32 are pixel sizes, 0..3 block kinds.
// ---------------------------------------------------------------------------
struct ImgFlipKey {
    uint32_t kind;
    uint32_t horizontal;
    uint32_t vertical;
};
inline uint32_t ImgFlipHash(const ImgFlipKey &key) {
    uint32_t high = 0;
    if (key.kind >= 8)
        for (uint32_t k = key.kind; k > 1; k >>= 1)
            ++high;
    return (key.horizontal + key.vertical) ^ (key.kind << 2) ^ high;
}

class CImgFlipper {
public:
    // Mirrors one level in place; pitch is the byte distance between rows of
    // pixels, or of blocks for the block kinds.
    virtual void Flip(uint8_t *level, ImgSize size, uint32_t pitch) const = 0;
    // Mirrors the texels of a level of at most 4x4 inside its one block.
    // REQUIRES: a block kind; sides 1..4.
    virtual void FlipSingleBlock(uint8_t *block, ImgSize size) const;

    ImgFlipKey key;
    CListPair link;  // stored hash, the all-flippers link, the bucket link

protected:
    // REQUIRES: called from the registry's build.
    explicit CImgFlipper(ImgFlipKey key);
    ~CImgFlipper() = default;  // never deleted through the base
};
// The 24 flippers: every kind with (1, 0), (0, 1) and (1, 1).
const CHashTable<CImgFlipper> *ImgFlipRegistry();
// null when no flipper has the key.
const CImgFlipper *ImgFlipFind(ImgFlipKey key);
// REQUIRES: not DXTN; flags 0 or 1; levels packed.
void ImgFlip(uint8_t *const *levels, ImgFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
             uint32_t horizontal, uint32_t vertical);

// ---------------------------------------------------------------------------
// Colour adjustment by one affine matrix: rows compute blue, green, red from
// (blue, green, red, 1) in 8-bit channel units. Builders compose onto the
// matrix given (M := X x M, so X acts after M), in double precision.
// ---------------------------------------------------------------------------
struct ImgColorMatrix {
    float m[12];
};
struct ImgColorMatrixFixed {
    int32_t m[12];  // 16.16, truncated toward zero
};

void ImgColorMatrixIdentity(ImgColorMatrix *matrix);
// x' = 128 + contrast (x - 128) + 256 brightness.
void ImgColorMatrixBrightnessContrast(ImgColorMatrix *matrix, float brightness, float contrast);
void ImgColorMatrixBrightnessContrastRgb(ImgColorMatrix *matrix, float blueBrightness, float greenBrightness,
                                         float redBrightness, float contrast);
void ImgColorMatrixScaleRgb(ImgColorMatrix *matrix, float blueGain, float greenGain, float redGain);
// Rotates hue around the grey axis, scales the distance from grey by
// saturation and the grey component by value.
void ImgColorMatrixHueSaturation(ImgColorMatrix *matrix, float angle, float saturation, float value);
// The 16.16 form ImgAdjust runs with.
ImgColorMatrixFixed ImgColorMatrixToFixed(const ImgColorMatrix &matrix);

class CImgAdjuster {
public:
    // Adjusts one packed level in place.
    virtual void Adjust(uint8_t *level, ImgSize size, const ImgColorMatrixFixed &matrix) const = 0;

    ImgFormat format;
    CListPair link;  // stored hash (the format), the all-adjusters link, the bucket link

protected:
    // REQUIRES: called from the registry's build.
    explicit CImgAdjuster(ImgFormat format);
    ~CImgAdjuster() = default;
};
// The 17 adjusters (no R 32F, A 8, P 8, VU 88, DXTA, DXTN).
const CHashTable<CImgAdjuster> *ImgAdjusterRegistry();
// Adjusts levels 0..levelCount - 1 in place. REQUIRES: a colour or
// intensity format with an adjuster, not palettized; levelCount != 0; a
// matrix.
void ImgAdjust(uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount,
               const ImgColorMatrix *matrix);

// ---------------------------------------------------------------------------
// Unpacking: one half of the alpha range stretched over the whole range, in
// place, on every level; colour untouched.
// ---------------------------------------------------------------------------
inline constexpr uint32_t IMG_UNPACK_HIGH_HALF = 0;  // 128..255 -> 0..254, below -> 0
inline constexpr uint32_t IMG_UNPACK_LOW_HALF = 1;   // 0..127 -> 0..254, above -> 255

class CImgUnpacker {
public:
    // Rewrites one packed level in place.
    virtual void Unpack(uint8_t *level, ImgSize size) const = 0;

    ImgFormat format;
    uint32_t mode;
    CListPair link;  // stored hash (format << 1 for mode 1, else format), the two links

protected:
    // REQUIRES: called from the registry's build.
    CImgUnpacker(ImgFormat format, uint32_t mode);
    ~CImgUnpacker() = default;
};
inline uint32_t ImgUnpackHash(ImgFormat format, uint32_t mode) {
    return mode ? format << 1 : format;
}
// The four unpackers: ARGB 8888 and DXT5, each in both modes.
const CHashTable<CImgUnpacker> *ImgUnpackerRegistry();
// The new alpha of a under mode. REQUIRES: mode 0 or 1.
uint32_t ImgUnpackAlpha(uint32_t alpha, uint32_t mode);
// REQUIRES: an unpacker for (format, mode).
void ImgUnpack(uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount, uint32_t mode);

// ---------------------------------------------------------------------------
// Mip generation. Each filter makes a level from the one above it in the
// image's own format: uncompressed formats are averaged field by field, DXT
// formats block by block through ARGB 8888. One filter per format, in a
// registry keyed by the format, built on its first look-up.
// ---------------------------------------------------------------------------
class CImgMipFilter {
public:
    // The destination is dstSize pixels; the source twice as wide and high
    // (HalveBoth), twice as wide (HalveWidth) or twice as high (HalveHeight).
    // A pitch of 0 means packed rows (of pixels, or of 4x4 blocks). Writes
    // exactly the destination level.
    virtual void HalveBoth(uint8_t *dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t *src,
                           uint32_t srcPitch) const = 0;
    virtual void HalveWidth(uint8_t *dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t *src,
                            uint32_t srcPitch) const = 0;
    virtual void HalveHeight(uint8_t *dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t *src,
                             uint32_t srcPitch) const = 0;

    ImgFormat format;
    CListPair link;  // stored hash (the format), the all-filters link, the bucket link

protected:
    // Inserts the object into the registry being built. REQUIRES: called from
    // the registry's build.
    explicit CImgMipFilter(ImgFormat format);
    ~CImgMipFilter() = default;  // never deleted through the base
};

// The 19 filters (every format but R 32F, P 8, VU 88 and DXTN).
const CHashTable<CImgMipFilter> *ImgMipFilterRegistry();

// Generates levels first .. end - 1, each from the one before, which must
// hold data for level first - 1. pitches may be null (packed). REQUIRES: not
// a palettized format; 1 <= first <= end; a registered filter; each source
// side even or 1, and never a 1x1 source.
void ImgMipGenerate(uint8_t *const *levels, ImgFormat format, ImgSize size, const uint32_t *pitches, uint32_t first,
                    uint32_t end);
