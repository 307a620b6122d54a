// Vertex formats and the conversion between them.
//
// The fast converters and the generic routine share one per-vertex kernel:
// a converter instantiates it with its formats as constants, the generic
// routine with the formats of the call. Both therefore perform the same
// operations in the same order and their results are equal bit for bit.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrGeoInt.h"

// Builds vertex format words, works on vertices in place, and converts vertex buffers between
// formats. A format is a bit set, and a component's byte offset is the stride of the bits below
// its own, so the component order is fixed by bit order. ConvertFvf is the centre: it copies when
// the formats match and no transform is asked for, otherwise looks up a registered converter by
// format pair and transform flag, and falls back to the generic routine. The lookup table is
// filled on the first conversion that gets past the plain copy, unless registration was called
// earlier.
uint32_t GrFvfGetStride(GrFvf format) {
    return GrFvfStrideOf(format);
}

// Counts by the highest texture bit, so sets must occupy the bits from bit 8 upwards without gaps,
// as GrFvfMake produces them. For 0x700 the highest bit is 10, giving 10 - 7 = 3.
uint32_t GrFvfTexSetCount(GrFvf format) {
    const uint32_t tex = format & GR_FVF_TEX_MASK;
    return tex ? MathHighBit(tex) - 7 : 0;
}

GrFvf GrFvfMake(bool normal, uint32_t texSetCount, uint32_t groupCount, uint32_t *stride) {
    ASSERT(texSetCount <= 8);
    // Three sets give (1 << 11) - 256 = 0x700, none gives 256 - 256 = 0, and eight give 0xFF00.
    GrFvf f = GR_FVF_POSITION | (((1u << (texSetCount + 8)) - 256u) & GR_FVF_TEX_MASK);
    if (normal)
        f |= GR_FVF_NORMAL;
    // A single group needs no index per vertex: the conversion kernel and the plane distances use
    // entry 0 when the index is absent.
    if (groupCount > 1)
        f |= GR_FVF_MATRIX_INDEX;
    if (stride)
        *stride = GrFvfGetStride(f);
    return f;
}

namespace {

// Bits 15..22 of v = c * 0.49999952 + 1.5 in single precision: the top of
// the mantissa of a value in 1..2.
inline uint32_t PackByte(float c) {
    // The factor is just under one half so that c = 1 keeps v below 2. At exactly 2.0 the mantissa
    // is zero and the byte would wrap from 255 to 0. As it stands -1 gives 0, 0 gives 128 and 1
    // gives 255. Nothing is clamped, so inputs clearly outside -1..1 wrap.
    const float scaled = c * 0.4999995231628418f;
    const float v = scaled + 1.5f;
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return (bits >> 15) & 0xFF;
}

}  // namespace

// The top byte stays zero; the vector (0, 0, 1) packs to 0x8080FF.
uint32_t GrFvfPack(float x, float y, float z) {
    return (PackByte(x) << 16) | (PackByte(y) << 8) | PackByte(z);
}

// Rewrites one texture set in place. It reads just the first two rows of the matrix and skips
// column 2, as the coordinates have no third component.
void GrFvfTransformTexCoords(void *vertices, uint32_t first, GrFvf format, uint32_t set, uint32_t count,
                             const GrTransform *transform) {
    ASSERT(set < GrFvfTexSetCount(format));
    const float(*m)[4] = transform->m;
    const uint32_t flags = transform->flags;
    // Zero flags mean translation at most, so with both offsets zero there is nothing to do and
    // the vertices are not touched.
    if (flags == 0 && m[0][3] == 0.0f && m[1][3] == 0.0f)
        return;
    const uint32_t stride = GrFvfGetStride(format);
    // Texture sets follow the other components, 8 bytes apart. In format 0x307 they start after 12
    // + 4 + 12 = 28 bytes, so set 1 is at offset 36.
    uint8_t *p = static_cast<uint8_t *>(vertices) + size_t(first) * stride +
                 GrFvfGetStride(format & ~uint32_t(GR_FVF_TEX_MASK)) + 8 * set;
    for (uint32_t i = 0; i < count; ++i, p += stride) {
        float uv[2];
        memcpy(uv, p, 8);
        // Both inputs are kept aside because the full case needs the old u after uv[0] has been
        // overwritten.
        const float u = uv[0], v = uv[1];
        if (flags == 0) {
            uv[0] = u + m[0][3];
            uv[1] = v + m[1][3];
        } else if (flags == GR_TRANSFORM_SCALED) {
            // Valid when scaling is the sole flag, since the off-diagonal terms are left out;
            // other flag values take the full 2x2 product below.
            uv[0] = u * m[0][0] + m[0][3];
            uv[1] = v * m[1][1] + m[1][3];
        } else {
            uv[0] = u * m[0][0] + v * m[0][1] + m[0][3];
            uv[1] = u * m[1][0] + v * m[1][1] + m[1][3];
        }
        memcpy(p, uv, 8);
    }
}

// Writes one signed distance per vertex. The format must hold a position, because the first 12
// bytes are read as one without a test.
void GrFvfComputePlaneDistances(float *out, const void *vertices, GrFvf format, uint32_t count,
                                const Plane *planes) {
    const uint32_t stride = GrFvfGetStride(format);
    const bool indexed = (format & GR_FVF_MATRIX_INDEX) != 0;
    const auto *p = static_cast<const uint8_t *>(vertices);
    for (uint32_t i = 0; i < count; ++i, p += stride) {
        float pos[3];
        memcpy(pos, p, 12);
        // Unindexed vertices are measured against plane 0; with an index, planes must reach the
        // highest value stored in the vertices.
        uint32_t plane = 0;
        if (indexed)
            memcpy(&plane, p + 12, 4);
        const Plane &q = planes[plane];
        out[i] = q.a * pos[0] + q.b * pos[1] + q.c * pos[2] + q.d;
    }
}

void DdiFvfComputePlaneDistances(float *out, const void *vertices, uint32_t format, uint32_t count,
                                 const DdiVec4 *planes) {
    // The planes are stepped as an array, so a size difference would misplace each one after the
    // first.
    static_assert(sizeof(DdiVec4) == sizeof(Plane));
    GrFvfComputePlaneDistances(out, vertices, format, count, reinterpret_cast<const Plane *>(planes));
}

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------
namespace {

// Offsets of a format's components: the size of the bits below each one.
struct FvfLayout {
    // An absent component has the same offset as the one after it, so test Has before using an
    // offset. Format 0x337 gives index 12, normal 16, diffuse and tangent both 28, binormal 40,
    // packed and tex both 52, and a stride of 68.
    uint32_t format, stride, index, normal, diffuse, tangent, binormal, packed, tex;
    constexpr explicit FvfLayout(GrFvf f)
        : format(f), stride(GrFvfStrideOf(f)), index(GrFvfStrideOf(f & 0x1)), normal(GrFvfStrideOf(f & 0x3)),
          diffuse(GrFvfStrideOf(f & 0x7)), tangent(GrFvfStrideOf(f & 0xF)), binormal(GrFvfStrideOf(f & 0x1F)),
          packed(GrFvfStrideOf(f & 0x3F)), tex(GrFvfStrideOf(f & 0xFF)) {}
    // With several bits in the argument this is true if at least one of them is present.
    constexpr bool Has(uint32_t bit) const { return (format & bit) != 0; }
};

struct V3 {
    float x, y, z;
};

// Copying bytes avoids any alignment demand on the vertex data.
inline V3 Load3(const uint8_t *p) {
    V3 v;
    memcpy(&v, p, 12);
    return v;
}
inline void Store3(uint8_t *p, const V3 &v) {
    memcpy(p, &v, 12);
}
inline V3 XformPoint(const GrTransform &t, const V3 &v) {
    const float(*m)[4] = t.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]};
}
// Leaves out the translation column, as directions do not move. The result is not renormalised, so
// a matrix that scales also scales the vectors.
inline V3 XformVector(const GrTransform &t, const V3 &v) {
    const float(*m)[4] = t.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The component rules for one run of vertices. With constant layouts every
// bit test folds away.
inline __attribute__((always_inline)) void ConvertRun(uint8_t *out, const uint8_t *src, uint32_t count,
                                                      const GrTransform *matrices, const FvfLayout &d,
                                                      const FvfLayout &s, bool transform) {
    const V3 zero{0.0f, 0.0f, 0.0f};
    // Output components are stored while later source components are still unread, so overlapping
    // buffers with different layouts can overwrite source data.
    for (uint32_t i = 0; i < count; ++i, out += d.stride, src += s.stride) {
        // Without a transform matrices is not read and may be null. With one, the first byte of
        // the index word picks the matrix, so an index reaches 0..255.
        const GrTransform *m = nullptr;
        if (transform)
            m = &matrices[s.Has(GR_FVF_MATRIX_INDEX) ? src[12] : 0];
        if (d.Has(GR_FVF_POSITION)) {
            V3 p = s.Has(GR_FVF_POSITION) ? Load3(src) : zero;
            if (transform && s.Has(GR_FVF_POSITION))
                p = XformPoint(*m, p);
            Store3(out, p);
        }
        if (d.Has(GR_FVF_MATRIX_INDEX)) {
            // Components the source lacks are written as zero, here and below, so no output field
            // is left unset.
            uint32_t word = 0;
            if (s.Has(GR_FVF_MATRIX_INDEX))
                memcpy(&word, src + s.index, 4);
            memcpy(out + d.index, &word, 4);
        }
        // The vectors are also needed when a packed basis has to be built from them, even if none
        // is stored itself.
        const bool wantVectors = d.Has(GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BINORMAL) ||
                                 (d.Has(GR_FVF_PACKED_BASIS) && !s.Has(GR_FVF_PACKED_BASIS));
        V3 n = zero, t = zero, b = zero;
        if (wantVectors) {
            if (s.Has(GR_FVF_NORMAL)) {
                n = Load3(src + s.normal);
                if (transform)
                    n = XformVector(*m, n);
            }
            if (s.Has(GR_FVF_TANGENT)) {
                t = Load3(src + s.tangent);
                if (transform)
                    t = XformVector(*m, t);
            }
            if (s.Has(GR_FVF_BINORMAL)) {
                b = Load3(src + s.binormal);
                if (transform)
                    b = XformVector(*m, b);
            }
        }
        if (d.Has(GR_FVF_NORMAL))
            Store3(out + d.normal, n);
        if (d.Has(GR_FVF_DIFFUSE)) {
            uint32_t color = 0;
            if (s.Has(GR_FVF_DIFFUSE))
                memcpy(&color, src + s.diffuse, 4);
            memcpy(out + d.diffuse, &color, 4);
        }
        if (d.Has(GR_FVF_TANGENT))
            Store3(out + d.tangent, t);
        if (d.Has(GR_FVF_BINORMAL))
            Store3(out + d.binormal, b);
        // An existing packed basis is copied word for word, without the matrix. Otherwise it is
        // built from the vectors after their transform, and stays zero unless normal, tangent and
        // binormal are all present.
        if (d.Has(GR_FVF_PACKED_BASIS)) {
            uint32_t words[3] = {0, 0, 0};
            if (s.Has(GR_FVF_PACKED_BASIS)) {
                memcpy(words, src + s.packed, 12);
            } else if (s.Has(GR_FVF_NORMAL) && s.Has(GR_FVF_TANGENT) && s.Has(GR_FVF_BINORMAL)) {
                words[0] = GrFvfPack(n.x, n.y, n.z);
                words[1] = GrFvfPack(t.x, t.y, t.z);
                words[2] = GrFvfPack(b.x, b.y, b.z);
            }
            memcpy(out + d.packed, words, 12);
        }
        for (uint32_t k = 0; k < 8; ++k) {
            if (!d.Has(GR_FVF_TEX0 << k))
                continue;
            uint32_t uv[2] = {0, 0};
            if (s.Has(GR_FVF_TEX0 << k))
                memcpy(uv, src + s.tex + 8 * k, 8);
            memcpy(out + d.tex + 8 * k, uv, 8);
        }
    }
}

void ConvertGeneric(uint8_t *out, const uint8_t *src, uint32_t count, const GrTransform *matrices, GrFvf dst,
                    GrFvf source, bool transform) {
    const FvfLayout d(dst), s(source);
    ConvertRun(out, src, count, matrices, d, s, transform);
}

using ConvertProc = void (*)(uint8_t *out, const uint8_t *src, uint32_t count, const GrTransform *matrices);

template <GrFvf Dst, GrFvf Src, bool Transform>
void ConvertFixed(uint8_t *out, const uint8_t *src, uint32_t count, const GrTransform *matrices) {
    // Constant layouts let the inlined kernel be compiled for this one pair of formats.
    static constexpr FvfLayout d(Dst), s(Src);
    ConvertRun(out, src, count, matrices, d, s, Transform);
}

struct GrFvfConverterKey {
    GrFvf destination;
    GrFvf source;
    uint32_t transform;
};

// The shift on source makes the hash depend on direction: 0x1 to 0x5 gives 5 ^ 2 = 7, while 0x5 to
// 0x1 gives 1 ^ 10 = 11.
constexpr uint32_t KeyHash(const GrFvfConverterKey &k) {
    return k.destination ^ (k.destination >> 4) ^ (k.source << 1) ^ k.transform;
}

}  // namespace

// A registered fast path for one key.
struct GrFvfConverter {
    GrFvfConverterKey key;
    uint32_t hash;
    ConvertProc proc;
    GrFvfConverter *bucketNext;

    // Writes count vertices and checks that it ended at end.
    void Convert(uint8_t *out, uint8_t *end, const uint8_t *src, uint32_t count, const GrTransform *matrices) const {
        proc(out, src, count, matrices);
        // The kernel advances its own copy of out, so the end is worked out again from the key's
        // format and compared with the caller's.
        ASSERT(out + size_t(count) * GrFvfStrideOf(key.destination) == end);
    }
};

namespace {

#define VD_FVF_CONVERTER(d, s, t) {{d, s, t}, KeyHash({d, s, t}), &ConvertFixed<d, s, t>, nullptr}
// Not const, because registration links the entries through bucketNext.
GrFvfConverter g_converters[] = {
    VD_FVF_CONVERTER(0x1, 0x5, false),       VD_FVF_CONVERTER(0x5, 0x1, false),
    VD_FVF_CONVERTER(0x5, 0x7, true),        VD_FVF_CONVERTER(0x101, 0x105, false),
    VD_FVF_CONVERTER(0x105, 0x101, false),   VD_FVF_CONVERTER(0x105, 0x105, true),
    VD_FVF_CONVERTER(0x101, 0x103, true),    VD_FVF_CONVERTER(0x105, 0x107, true),
    VD_FVF_CONVERTER(0x301, 0x305, false),   VD_FVF_CONVERTER(0x305, 0x301, false),
    VD_FVF_CONVERTER(0x305, 0x305, true),    VD_FVF_CONVERTER(0x305, 0x307, true),
    VD_FVF_CONVERTER(0x701, 0x705, false),   VD_FVF_CONVERTER(0x705, 0x701, false),
    VD_FVF_CONVERTER(0x705, 0x705, true),    VD_FVF_CONVERTER(0x705, 0x707, true),
    VD_FVF_CONVERTER(0xF01, 0xF05, false),   VD_FVF_CONVERTER(0xF05, 0xF01, false),
    VD_FVF_CONVERTER(0xF05, 0xF05, true),    VD_FVF_CONVERTER(0xF05, 0xF07, true),
    VD_FVF_CONVERTER(0x5, 0x105, false),     VD_FVF_CONVERTER(0x5, 0x305, false),
    VD_FVF_CONVERTER(0x5, 0x705, false),     VD_FVF_CONVERTER(0x5, 0xF05, false),
    VD_FVF_CONVERTER(0x5, 0x107, true),      VD_FVF_CONVERTER(0x5, 0x307, true),
    VD_FVF_CONVERTER(0x5, 0x707, true),      VD_FVF_CONVERTER(0x5, 0xF07, true),
    VD_FVF_CONVERTER(0x705, 0x105, false),   VD_FVF_CONVERTER(0x705, 0x305, false),
    VD_FVF_CONVERTER(0x105, 0x305, false),   VD_FVF_CONVERTER(0x705, 0x105, true),
    VD_FVF_CONVERTER(0x705, 0x305, true),    VD_FVF_CONVERTER(0x105, 0x305, true),
    VD_FVF_CONVERTER(0x141, 0x135, false),   VD_FVF_CONVERTER(0x341, 0x335, false),
    VD_FVF_CONVERTER(0x341, 0x337, true),    VD_FVF_CONVERTER(0x343, 0x337, false),
    VD_FVF_CONVERTER(0x741, 0x735, false),   VD_FVF_CONVERTER(0x741, 0x737, true),
    VD_FVF_CONVERTER(0x743, 0x737, false),   VD_FVF_CONVERTER(0xF41, 0xF37, true),
    VD_FVF_CONVERTER(0xF43, 0xF37, false),   VD_FVF_CONVERTER(0xF41, 0xF35, false),
};
#undef VD_FVF_CONVERTER
static_assert(sizeof(g_converters) / sizeof(g_converters[0]) == 44);

constexpr uint32_t kBuckets = 64;
GrFvfConverter *g_buckets[kBuckets] = {};
bool g_registered = false;

const GrFvfConverter *FindConverter(const GrFvfConverterKey &key) {
    // Different keys can share a bucket or even a hash, so the whole key is compared too. Before
    // registration the buckets are empty and the result is null.
    const uint32_t h = KeyHash(key);
    for (const GrFvfConverter *c = g_buckets[h % kBuckets]; c; c = c->bucketNext)
        if (c->hash == h && c->key.destination == key.destination && c->key.source == key.source &&
            c->key.transform == key.transform)
            return c;
    return nullptr;
}

}  // namespace

void GrFvfRegisterConverters() {
    if (g_registered)
        return;
    g_registered = true;
    for (GrFvfConverter &c : g_converters) {
        // A copy never drops a matrix index: dropping one applies the vertex's matrix.
        ASSERT(c.key.transform || !(c.key.source & GR_FVF_MATRIX_INDEX) ||
               (c.key.destination & GR_FVF_MATRIX_INDEX));
        // Entries are linked one at a time, so this lookup catches a key that occurs twice in the
        // table.
        ASSERT(!FindConverter(c.key));
        GrFvfConverter **bucket = &g_buckets[c.hash % kBuckets];
        while (*bucket)  // table order within a bucket
            bucket = &(*bucket)->bucketNext;
        *bucket = &c;
    }
}

// first counts vertices in the destination alone; source points at the first vertex to read.
void ConvertFvf(void *destination, uint32_t first, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                uint32_t count, const GrTransform *matrices, bool transform) {
    const uint32_t d = GrFvfGetStride(destinationFormat);
    uint8_t *out = static_cast<uint8_t *>(destination) + size_t(first) * d;
    uint8_t *end = out + size_t(count) * d;
    if (destinationFormat == sourceFormat && !transform) {
        // With no vertices memcpy is skipped, as it must not be given null pointers even for zero
        // bytes.
        if (count)
            memcpy(out, source, size_t(count) * d);
        return;
    }
    // Going from 0x307 to 0x305 forces a transform even if none was asked for, since the matrix
    // choice would otherwise be lost.
    const bool t = transform || ((sourceFormat & GR_FVF_MATRIX_INDEX) && !(destinationFormat & GR_FVF_MATRIX_INDEX));
    // Transformed vertices must not keep an index, or a later user would apply the matrix a second
    // time.
    if (t)
        ASSERT(!(destinationFormat & GR_FVF_MATRIX_INDEX));
    GrFvfRegisterConverters();
    if (const GrFvfConverter *c = FindConverter({destinationFormat, sourceFormat, t ? 1u : 0u})) {
        c->Convert(out, end, static_cast<const uint8_t *>(source), count, matrices);
        return;
    }
    GrDebugTrace(__FILE__, __LINE__, "ConvertFvf(): No fast path for conversion from 0x%x to 0x%x transform %s");
    ConvertGeneric(out, static_cast<const uint8_t *>(source), count, matrices, destinationFormat, sourceFormat, t);
}

// Matrices are applied here just when the destination drops the source's matrix index; otherwise
// they are not read.
void GrFvfConvertVertices(void *destination, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                          uint32_t count, const GrTransform *matrices) {
    ConvertFvf(destination, 0, destinationFormat, source, sourceFormat, count, matrices, false);
}

void DdiFvfConvertVertices(void *destination, uint32_t destinationFormat, const void *source, uint32_t sourceFormat,
                           uint32_t count, const float *matrices) {
    // Callers supply 13 floats' worth of data per matrix; another size would misplace each matrix
    // after the first.
    static_assert(sizeof(GrTransform) == 13 * sizeof(float));
    GrFvfConvertVertices(destination, destinationFormat, source, sourceFormat, count,
                         reinterpret_cast<const GrTransform *>(matrices));
}

#if VD_TEST_BUILD
// The generic routine on its own, for the checks of the fast paths.
void GrFvfConvertGenericForTest(void *destination, GrFvf destinationFormat, const void *source, GrFvf sourceFormat,
                                uint32_t count, const GrTransform *matrices, bool transform) {
    // Unlike ConvertFvf this does not force a transform when an index is dropped, so the caller
    // passes the final decision.
    ConvertGeneric(static_cast<uint8_t *>(destination), static_cast<const uint8_t *>(source), count, matrices,
                   destinationFormat, sourceFormat, transform);
}
// Returns the table size whatever the index is; an index past the end leaves the outputs
// untouched.
uint32_t GrFvfConverterCountForTest(uint32_t index, uint32_t *destination, uint32_t *source, uint32_t *transform) {
    constexpr uint32_t n = sizeof(g_converters) / sizeof(g_converters[0]);
    if (index < n) {
        *destination = g_converters[index].key.destination;
        *source = g_converters[index].key.source;
        *transform = g_converters[index].key.transform;
    }
    return n;
}
#endif
