// The ground-cover clusters' materials (docs/formats/ground-cover-materials.md):
// - four built-in material files ("QMAT" version 4, GRMT and GRSN, no
//   DX9S, so every back end draws their layers): the atlas picture
//   multiplied by the part colour (which carries the fade), then the
//   terrain light texture read at the tuft's ground position through
//   texture transform 0 laid over it by its alpha, as over the ground
//   itself (its colour is the shadow colour and its alpha the darkness:
//   multiplying by its colour would draw every tuft in the shadow colour);
//   the files for bit 5 of the map flags (doubled light) are the same; the
//   translucent variant alpha-blends, the other alpha-tests;
// - two programs in shader model 1.1 tokens: a pixel program doing the
//   same two stages, and a vertex program that sways every tuft along the
//   diagonal by a cosine of its position and the sway phase ("znAfs"),
//   evaluated by the Taylor series in "znConst1" .. "znConst3";
// - the choice between them, the programmable one tried once per zone map.
#include <cstring>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Map/ZnCoverInt.h"

namespace {

// Capability bits of the device.
constexpr uint32_t kCapsFixedLight = 0x200;  // set: the light blend needs the programs
constexpr uint32_t kCapsPrograms = 0x8000;
constexpr uint32_t kCapsVertexPrograms = 0x800000;
constexpr uint32_t kMapFlagDoubled = 0x20;

// Material file values (the reader converts them).
constexpr uint32_t kFileOpReplace = 0, kFileOpAlphaBlend = 6;
constexpr uint32_t kFileMultiply = 0x2, kFileDrawColour = 0x4, kFileDrawAlpha = 0x8, kFileTransform = 0x400;
constexpr uint8_t kSortCodeOpaque = 1;  // sort order 2
constexpr uint8_t kSortCodeBlend = 8;   // sort order 11
constexpr uint16_t kGrmtTranslucent = 0x80;
constexpr uint32_t kLightCoordinates = 2;  // the set the merge fills with the tuft's ground (x, y)

// The single-texture material of the atlas alone.
constexpr uint32_t kAtlasOp = 7;
constexpr uint32_t kAtlasStageFlags = 18;
constexpr uint32_t kAtlasMaterialFlags = 65664;

void PutTag(std::vector<uint8_t> *out, const char *tag, uint32_t size) {
    ByteWriteTag(out, tag);
    ByteWriteU32(out, size);
}

// Textures: 0 the light texture, 1 the atlas.
std::vector<uint8_t> MaterialFile(uint32_t translucent) {
    struct Layer {
        uint32_t op, texArray, transform, flags, texture;
    };
    const Layer layers[2] = {
        {translucent ? kFileOpAlphaBlend : kFileOpReplace, 0, 0xFFFFFFFFu,
         kFileMultiply | kFileDrawColour | kFileDrawAlpha, 1},
        {kFileOpAlphaBlend, kLightCoordinates, 0, kFileTransform, 0},
    };
    constexpr uint32_t n = 2;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'Q', 'M', 'A', 'T'});
    ByteWriteU32(&out, 4);
    PutTag(&out, "GRMT", 24);
    const uint16_t grmtFlags = translucent ? kGrmtTranslucent : 0;
    out.insert(out.end(),
               {uint8_t(kLightCoordinates + 1), uint8_t(n), 1, translucent ? kSortCodeBlend : kSortCodeOpaque,
                uint8_t(grmtFlags), uint8_t(grmtFlags >> 8), 0, 0});
    for (int level = 0; level < 4; ++level)
        ByteWriteU32(&out, (1u << n) - 1);
    PutTag(&out, "GRSN", 24 + 5 * 4 * n);
    ByteWriteU32(&out, n);
    for (uint32_t k = 0; k < 5; ++k)
        ByteWriteU32(&out, 24 + 4 * n * k - (4 + 4 * k));  // each offset from its own word
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.op);
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.texArray);
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.transform);
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.flags);
    for (const Layer &l : layers)
        ByteWriteU32(&out, l.texture);
    return out;
}

// Shader model 1.1 tokens.
enum : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kTex = 3, kRastOut = 4, kAttrOut = 5 };
enum : uint32_t { kOpMov = 1, kOpAdd = 2, kOpMad = 4, kOpMul = 5, kOpLrp = 18, kOpFrc = 19, kOpM4x4 = 20, kOpTex = 66 };
enum : uint32_t { kMaskX = 0x1, kMaskXY = 0x3, kMaskRgb = 0x7, kMaskAll = 0xF };
constexpr uint32_t kPs11 = 0xFFFF0101u, kVs11 = 0xFFFE0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kMacroTexCoords = 0xF001;
constexpr uint32_t X = 0, Y = 1, Z = 2, W = 3;

uint32_t Dst(uint32_t type, uint32_t num, uint32_t mask = kMaskAll) {
    return 0x80000000u | type << 28 | mask << 16 | num;
}
// A source with every component taken from c (0..3), or the identity swizzle.
uint32_t Src(uint32_t type, uint32_t num, int32_t c = -1) {
    const uint32_t swizzle = c < 0 ? 0xE4u : uint32_t(c | c << 2 | c << 4 | c << 6);
    return 0x80000000u | type << 28 | swizzle << 16 | num;
}

// Pixel program: t0 the light texture, t1 the atlas, v0 the part colour.
//   tex t0; tex t1; mul r0, t1, v0; lrp r0.rgb, t0.a, t0, r0
std::vector<uint32_t> PixelProgram() {
    // clang-format off
    return {kPs11,
            kOpTex, Dst(kTex, 0),
            kOpTex, Dst(kTex, 1),
            kOpMul, Dst(kTemp, 0), Src(kTex, 1), Src(kInput, 0),
            kOpLrp, Dst(kTemp, 0, kMaskRgb), Src(kTex, 0, 3), Src(kTex, 0), Src(kTemp, 0),
            kEnd};
    // clang-format on
}

// Vertex program constants, by name index.
enum : uint32_t { cWvp = 0, cConst1 = 1, cConst2 = 2, cConst3 = 3, cAfs = 4, cColour = 5 };
const char *const kVertexNames[6] = {"grWorldViewProj", "znConst1", "znConst2", "znConst3", "znAfs", "grMaterialColor"};

// Vertex program: the cluster model's transform is the identity, so v0 is
// the world position. Each vertex moves by
//   afs.x afs.y cos(2 pi frac((x + y) k3.z k3.x + afs.w k3.x + k3.y) - pi)
// along both ground axes (k1..k3 the three constants, afs the sway), the
// cosine by its Taylor series to the tenth power. One constant register a
// instruction, as shader model 1.1 reads them.
std::vector<uint32_t> VertexProgram() {
    std::vector<uint32_t> t{kVs11};
    auto op = [&t](uint32_t code, uint32_t d, std::initializer_list<uint32_t> sources) {
        t.push_back(code);
        t.push_back(d);
        t.insert(t.end(), sources);
    };
    op(kOpMov, Dst(kTemp, 0), {Src(kInput, 0)});
    op(kOpAdd, Dst(kTemp, 1, kMaskX), {Src(kInput, 0, X), Src(kInput, 0, Y)});
    op(kOpMul, Dst(kTemp, 1, kMaskX), {Src(kTemp, 1, X), Src(kConst, cConst3, Z)});  // spatial phase
    op(kOpAdd, Dst(kTemp, 1, kMaskX), {Src(kTemp, 1, X), Src(kConst, cAfs, W)});     // + sway phase
    op(kOpMad, Dst(kTemp, 1, kMaskX), {Src(kTemp, 1, X), Src(kConst, cConst3, X), Src(kConst, cConst3, Y)});
    op(kOpFrc, Dst(kTemp, 1, kMaskXY), {Src(kTemp, 1, X)});
    op(kOpMad, Dst(kTemp, 1, kMaskX), {Src(kTemp, 1, X), Src(kConst, cConst1, X), Src(kConst, cConst1, Y)});
    op(kOpMul, Dst(kTemp, 2, kMaskX), {Src(kTemp, 1, X), Src(kTemp, 1, X)});  // theta squared
    op(kOpMad, Dst(kTemp, 3, kMaskX), {Src(kTemp, 2, X), Src(kConst, cConst2, X), Src(kConst, cConst2, Y)});
    op(kOpMad, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kTemp, 2, X), Src(kConst, cConst2, Z)});
    op(kOpMad, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kTemp, 2, X), Src(kConst, cConst2, W)});
    op(kOpMad, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kTemp, 2, X), Src(kConst, cConst1, W)});
    op(kOpMad, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kTemp, 2, X), Src(kConst, cConst1, Z)});  // cos
    op(kOpMul, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kConst, cAfs, X)});
    op(kOpMul, Dst(kTemp, 3, kMaskX), {Src(kTemp, 3, X), Src(kConst, cAfs, Y)});
    op(kOpAdd, Dst(kTemp, 0, kMaskXY), {Src(kTemp, 0), Src(kTemp, 3, X)});
    op(kOpM4x4, Dst(kRastOut, 0), {Src(kTemp, 0), Src(kConst, cWvp)});
    op(kOpMov, Dst(kAttrOut, 0), {Src(kConst, cColour)});
    // The material's coordinates and texture transforms, by the back end;
    // it may use temporaries 4 to 11.
    t.push_back(kMacroTexCoords);
    t.push_back(0xFF0u);
    t.push_back(kEnd);
    return t;
}

struct Builtins {
    std::vector<uint8_t> files[2][2];
    std::vector<uint32_t> pixel, vertex;
};

Builtins &Made() {
    static Builtins b;
    if (b.pixel.empty()) {
        for (uint32_t v = 0; v < 2; ++v)
            for (uint32_t d = 0; d < 2; ++d)
                b.files[v][d] = MaterialFile(v);
        b.pixel = PixelProgram();
        b.vertex = VertexProgram();
    }
    return b;
}

HGrMaterial ProgramMaterial(HGrTexture light, HGrTexture atlas, uint32_t translucent, uint32_t caps) {
    Builtins &b = Made();
    HGrMaterialProgram pixel = GrMaterialProgramCreate(0, uint32_t(b.pixel.size() * 4), b.pixel.data(), 0, nullptr);
    HGrMaterialProgram vertex = nullptr;
    if (translucent && (caps & kCapsVertexPrograms))
        vertex = GrMaterialProgramCreate(1, uint32_t(b.vertex.size() * 4), b.vertex.data(), 6, kVertexNames);
    HGrMaterial material = nullptr;
    if (pixel) {
        const HGrTexture textures[2] = {light, atlas};
        const uint32_t counts[1] = {2};
        const uint32_t stageFlags[2] = {kGrStageTransform, 0};
        const int32_t texArrays[2] = {int32_t(kLightCoordinates), 0};
        const int32_t transforms[2] = {0, -1};
        const uint32_t passEnd[1] = {translucent ? 7u : 0u};
        const HGrMaterialProgram fallbacks[1] = {vertex};
        const uint32_t flags = kGrMatTwoSided | (translucent ? kGrMatNoDepthWrite : kGrMatAlphaTest);
        material = GrMaterialCreateFromPrograms(1, &pixel, vertex ? fallbacks : nullptr, counts, textures, stageFlags,
                                                texArrays, transforms, passEnd, flags, translucent ? 11 : 2);
    }
    if (pixel)
        HandleClose(HandleOf(pixel));
    if (vertex)
        HandleClose(HandleOf(vertex));
    return material;
}

void SetSwayConstants() {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GrDeviceSetShaderConstant(nullptr, GrMatConstGetId("znConst1"), kZnConst1);
    GrDeviceSetShaderConstant(nullptr, GrMatConstGetId("znConst2"), kZnConst2);
    GrDeviceSetShaderConstant(nullptr, GrMatConstGetId("znConst3"), kZnConst3);
    GrDeviceSetShaderConstant(nullptr, GrMatConstGetId("znAfs"), zero);
}

}  // namespace

const uint8_t *ZnClusterMaterialFile(uint32_t translucent, uint32_t doubled, uint32_t *size) {
    const std::vector<uint8_t> &file = Made().files[translucent ? 1 : 0][doubled ? 1 : 0];
    *size = uint32_t(file.size());
    return file.data();
}

const uint32_t *ZnClusterPixelProgram(uint32_t *tokens) {
    *tokens = uint32_t(Made().pixel.size());
    return Made().pixel.data();
}

const uint32_t *ZnClusterVertexProgram(uint32_t *tokens) {
    *tokens = uint32_t(Made().vertex.size());
    return Made().vertex.data();
}

HGrMaterial ZnClusterMaterial(ZnZoneMap *map, HGrTexture light, HGrTexture atlas, uint32_t translucent,
                              uint8_t *flags) {
    ASSERT(map && flags);
    *flags = 0;
    const uint8_t marked = kZnClusterLight | (translucent ? kZnClusterTranslucent : 0);
    const uint32_t caps = GrDeviceGetParam(nullptr, kGrParamCaps);
    const bool programmable = (caps & kCapsPrograms) && (caps & kCapsVertexPrograms);
    if (programmable && light && atlas && !(caps & kCapsFixedLight)) {
        uint32_t size = 0;
        const uint8_t *data = ZnClusterMaterialFile(translucent, map->mapFlags & kMapFlagDoubled, &size);
        const HGrTexture textures[2] = {light, atlas};
        const uint32_t transforms[1] = {0};
        const uint32_t materialFlags = kGrMatTwoSided | (translucent ? kGrMatNoDepthWrite : kGrMatAlphaTest);
        if (HGrMaterial m = GrMaterialCreateFromMemory(size, data, 2, textures, 1, transforms, materialFlags)) {
            *flags = marked;
            return m;
        }
    } else if (programmable && light && atlas && (map->materialState & (kZnMaterialNotTried | kZnMaterialProgram))) {
        HGrMaterial m = ProgramMaterial(light, atlas, translucent, caps);
        if (map->materialState & kZnMaterialNotTried) {
            // The device says once whether it takes the programs.
            map->materialState &= ~kZnMaterialNotTried;
            if (m && GrDevicePrepareMaterial(nullptr, m)) {
                map->materialState |= kZnMaterialProgram;
                SetSwayConstants();
            } else {
                map->materialState &= ~kZnMaterialProgram;
                if (m)
                    HandleClose(HandleOf(m));
                m = nullptr;
            }
        }
        if (m) {
            *flags = marked;
            return m;
        }
    }
    if (!atlas)
        return nullptr;
    return GrMaterialCreate(1, &atlas, &kAtlasOp, &kAtlasStageFlags, nullptr, nullptr, kAtlasMaterialFlags, 0);
}
