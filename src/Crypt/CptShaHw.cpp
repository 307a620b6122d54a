// SHA-1 and SHA-256 block functions on the x86 SHA extensions. Compiled for
// those instructions function by function, so the rest of the program keeps
// the baseline instruction set; CptShaHwSupported checks the processor once.
#include "Crypt/CptShaBlocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

bool CptShaHwSupported() {
    static const bool supported = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        bool ssse3 = (c & bit_SSSE3) != 0;
        bool sse41 = (c & bit_SSE4_1) != 0;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        bool sha = (b & bit_SHA) != 0;
        return ssse3 && sse41 && sha;
    }();
    return supported;
}

#define CPT_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// Four SHA-1 rounds with function group F on message words w, given the
// state before the previous four rounds (whose A becomes this group's E).
template <int F>
CPT_SHA_TARGET inline void Sha1Group(__m128i &abcd, __m128i &previous, __m128i w) {
    __m128i e = _mm_sha1nexte_epu32(previous, w);
    previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

// Message words of group g from groups g-4 .. g-1.
CPT_SHA_TARGET inline __m128i Sha1Schedule(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w4, w3), w2), w1);
}

CPT_SHA_TARGET inline __m128i Sha256Schedule(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
    __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
    return _mm_sha256msg2_epu32(x, w1);
}

}  // namespace

CPT_SHA_TARGET void CptSha1BlocksHw(uint32_t state[5], const uint8_t *data, size_t blocks) {
    // Reverses the 16 bytes: big-endian words, A in the top lane.
    const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks; --blocks, data += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;
        __m128i w[4];
        for (int n = 0; n < 4; ++n)
            w[n] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * n)), order);

        __m128i previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
        Sha1Group<0>(abcd, previous, w[1]);
        Sha1Group<0>(abcd, previous, w[2]);
        Sha1Group<0>(abcd, previous, w[3]);
        // Groups 4..19; w[g & 3] is replaced by the words of group g.
#define SHA1_NEXT(g, F) \
    w[(g) & 3] = Sha1Schedule(w[(g) & 3], w[((g) + 1) & 3], w[((g) + 2) & 3], w[((g) + 3) & 3]); \
    Sha1Group<F>(abcd, previous, w[(g) & 3])
        SHA1_NEXT(4, 0);
        SHA1_NEXT(5, 1);
        SHA1_NEXT(6, 1);
        SHA1_NEXT(7, 1);
        SHA1_NEXT(8, 1);
        SHA1_NEXT(9, 1);
        SHA1_NEXT(10, 2);
        SHA1_NEXT(11, 2);
        SHA1_NEXT(12, 2);
        SHA1_NEXT(13, 2);
        SHA1_NEXT(14, 2);
        SHA1_NEXT(15, 3);
        SHA1_NEXT(16, 3);
        SHA1_NEXT(17, 3);
        SHA1_NEXT(18, 3);
        SHA1_NEXT(19, 3);
#undef SHA1_NEXT
        e0 = _mm_sha1nexte_epu32(previous, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), abcd);
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

CPT_SHA_TARGET void CptSha256BlocksHw(uint32_t state[8], const uint8_t *data, size_t blocks) {
    // Byte-swaps each 32-bit word.
    const __m128i order = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xB1);  // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1B);  // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);   // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);         // CDGH
    const __m128i *k = reinterpret_cast<const __m128i *>(kCptSha256K);
    for (; blocks; --blocks, data += 64) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        // Written out group by group so the four message vectors stay in
        // registers; a loop here kept them in memory on the stack.
        __m128i w[4];
#define SHA256_GROUP(g) \
    do { \
        __m128i msg = _mm_add_epi32(w[(g) & 3], _mm_loadu_si128(k + (g))); \
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg); \
        msg = _mm_shuffle_epi32(msg, 0x0E); \
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg); \
    } while (0)
#define SHA256_LOAD(g) \
    w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * (g))), order); \
    SHA256_GROUP(g)
#define SHA256_NEXT(g) \
    w[(g) & 3] = Sha256Schedule(w[(g) & 3], w[((g) + 1) & 3], w[((g) + 2) & 3], w[((g) + 3) & 3]); \
    SHA256_GROUP(g)
        SHA256_LOAD(0);
        SHA256_LOAD(1);
        SHA256_LOAD(2);
        SHA256_LOAD(3);
        SHA256_NEXT(4);
        SHA256_NEXT(5);
        SHA256_NEXT(6);
        SHA256_NEXT(7);
        SHA256_NEXT(8);
        SHA256_NEXT(9);
        SHA256_NEXT(10);
        SHA256_NEXT(11);
        SHA256_NEXT(12);
        SHA256_NEXT(13);
        SHA256_NEXT(14);
        SHA256_NEXT(15);
#undef SHA256_NEXT
#undef SHA256_LOAD
#undef SHA256_GROUP
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);             // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);          // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);       // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);          // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), state1);
}

#else

bool CptShaHwSupported() {
    return false;
}
void CptSha1BlocksHw(uint32_t *, const uint8_t *, size_t) {}
void CptSha256BlocksHw(uint32_t *, const uint8_t *, size_t) {}

#endif
