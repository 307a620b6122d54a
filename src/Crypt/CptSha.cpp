// SHA-1 (FIPS 180-1) and SHA-256 (FIPS 180-2), and the hash entry points.
// The only departure from the published algorithms is the byte order of the
// program's SHA-1 digest: its chaining words are stored least significant
// byte first, which is what the servers expect of login hashes and proofs.
#include <atomic>
#include <bit>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Crypt/CptApi.h"
#include "Crypt/CptShaBlocks.h"
#include "Platform/PlatApi.h"

// Hashes byte streams in 64-byte blocks. An update adds to the bit count, completes the partial
// block kept in the context and passes whole blocks to a block function; the final call pads,
// writes the digest and wipes the context. The block functions come in a portable and a hardware
// pair, and one process-wide flag picks the pair for both algorithms. A hash runs as init, zero or
// more updates, then one final, after which the context needs a new init. Between calls SHA-1
// keeps its chaining words in the caller's digest buffer, SHA-256 in its context.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "digest words and big-number words are stored in host order");

// External linkage comes from the extern declaration in CptShaBlocks.h; the hardware block
// function loads this same table four words at a time, so the order of entries matters to both.
const uint32_t kCptSha256K[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

namespace {

constexpr uint32_t kSha1Init[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr uint32_t kSha256Init[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                     0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// memcpy allows p to have any alignment. Bytes 01 02 03 04 load as 0x04030201 on this host and
// swap to 0x01020304.
inline uint32_t LoadBe32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline void StoreBe32(uint8_t *p, uint32_t v) {
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

// Chosen on first use; tests may switch to the portable code.
std::atomic<int> g_useHardware{-1};

bool UseHardware() {
    int use = g_useHardware.load(std::memory_order_relaxed);
    // -1 means not chosen yet. Threads that race here probe the same processor and store the same
    // answer, and the flag guards no other data, so relaxed order is enough.
    if (use < 0) {
        use = CptShaHwSupported() ? 1 : 0;
        g_useHardware.store(use, std::memory_order_relaxed);
    }
    return use != 0;
}

void Sha1Blocks(uint32_t state[5], const uint8_t *data, size_t blocks) {
    if (UseHardware())
        CptSha1BlocksHw(state, data, blocks);
    else
        CptSha1BlocksPortable(state, data, blocks);
}

void Sha256Blocks(uint32_t state[8], const uint8_t *data, size_t blocks) {
    if (UseHardware())
        CptSha256BlocksHw(state, data, blocks);
    else
        CptSha256BlocksPortable(state, data, blocks);
}

// Adds bytes x 8 to the 64-bit bit count {low, high}.
void AddBits(uint32_t *low, uint32_t *high, uint32_t bytes) {
    // The byte count is widened before the multiplication, as 0x20000000 x 8 would be 0 in 32
    // bits. The carry reaches the high word: low 0xFFFFFFF8 plus 2 bytes gives low 8, high 1.
    uint64_t bits = (static_cast<uint64_t>(*high) << 32 | *low) + static_cast<uint64_t>(bytes) * 8;
    *low = static_cast<uint32_t>(bits);
    *high = static_cast<uint32_t>(bits >> 32);
}

// Feeds bytes through a 64-byte block buffer holding `used` bytes.
template <typename BlockFn>
void Absorb(uint8_t *block, uint32_t used, const uint8_t *data, uint32_t bytes, BlockFn blocksFn) {
    // Buffered bytes come earlier in the stream, so their block must be completed first. With used
    // 60 and bytes 200, 4 bytes complete the block, 3 blocks (192 bytes) are hashed straight from
    // data and 4 bytes stay buffered.
    if (used) {
        uint32_t take = 64 - used < bytes ? 64 - used : bytes;
        memcpy(block + used, data, take);
        data += take;
        bytes -= take;
        used += take;
        // Still no full block: the bytes stay buffered and the caller's own count records the new
        // fill.
        if (used < 64)
            return;
        blocksFn(block, 1);
    }
    if (bytes >= 64) {
        blocksFn(data, bytes / 64);
        data += bytes & ~63u;
        bytes &= 63;
    }
    // The buffer is empty or just consumed here, so the tail starts at its front. At most 63 bytes
    // remain, which is what Pad relies on.
    if (bytes)
        memcpy(block, data, bytes);
}

// The final padding: 0x80, zeros to 56 mod 64, the bit count big-endian.
template <typename BlockFn>
void Pad(uint8_t *block, uint32_t used, uint32_t bitsLow, uint32_t bitsHigh, BlockFn blocksFn) {
    // used is at most 63 on entry, so the marker byte fits.
    block[used++] = 0x80;
    // The last 8 bytes belong to the bit count. A fill of 55 becomes 56 and ends in this block; a
    // fill of 56 becomes 57, so this block is zero-filled and hashed, and the count goes into a
    // second one.
    if (used > 56) {
        memset(block + used, 0, 64 - used);
        blocksFn(block, 1);
        used = 0;
    }
    memset(block + used, 0, 56 - used);
    StoreBe32(block + 56, bitsHigh);
    StoreBe32(block + 60, bitsLow);
    blocksFn(block, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Portable block functions.
// ---------------------------------------------------------------------------
void CptSha1BlocksPortable(uint32_t state[5], const uint8_t *data, size_t blocks) {
    uint32_t w[16];
    for (; blocks; --blocks, data += 64) {
        for (int t = 0; t < 16; ++t)
            w[t] = LoadBe32(data + 4 * t);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// The 16 words serve as a ring for the 80-word schedule: offsets 13, 8, 2 and 0 are t-3, t-8, t-14
// and t-16 modulo 16. Step 16 combines w[13], w[8], w[2] and w[0], then overwrites w[0]. Each t
// must be evaluated once and in rising order.
#define SHA1_W(t) (w[(t) & 15] = std::rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], 1))
// f and wt are expanded once, inside tmp, before a to e move: f reads the old values, and wt may
// update the ring.
#define SHA1_STEP(f, k, wt) \
    do { \
        uint32_t tmp = std::rotl(a, 5) + (f) + e + (k) + (wt); \
        e = d; \
        d = c; \
        c = std::rotl(b, 30); \
        b = a; \
        a = tmp; \
    } while (0)
#pragma GCC unroll 64
        // The choice function without a NOT: a set bit in b takes c's bit, a clear one takes d's.
        for (int t = 0; t < 16; ++t)
            SHA1_STEP(d ^ (b & (c ^ d)), 0x5A827999u, w[t]);
#pragma GCC unroll 64
        for (int t = 16; t < 20; ++t)
            SHA1_STEP(d ^ (b & (c ^ d)), 0x5A827999u, SHA1_W(t));
#pragma GCC unroll 64
        for (int t = 20; t < 40; ++t)
            SHA1_STEP(b ^ c ^ d, 0x6ED9EBA1u, SHA1_W(t));
#pragma GCC unroll 64
        // Majority: a result bit is set when at least two of b, c and d have it set.
        for (int t = 40; t < 60; ++t)
            SHA1_STEP((b & c) | (d & (b | c)), 0x8F1BBCDCu, SHA1_W(t));
#pragma GCC unroll 64
        for (int t = 60; t < 80; ++t)
            SHA1_STEP(b ^ c ^ d, 0xCA62C1D6u, SHA1_W(t));
#undef SHA1_STEP
#undef SHA1_W
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

void CptSha256BlocksPortable(uint32_t state[8], const uint8_t *data, size_t blocks) {
    uint32_t w[16];
    for (; blocks; --blocks, data += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
        for (int t = 0; t < 64; ++t) {
            uint32_t wt;
            if (t < 16) {
                wt = w[t] = LoadBe32(data + 4 * t);
            } else {
                // The same ring, with offsets 1, 14 and 9 for t-15, t-2 and t-7. The += below
                // supplies t-16, which is still in the slot being replaced.
                uint32_t w15 = w[(t + 1) & 15], w2 = w[(t + 14) & 15];
                uint32_t s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
                uint32_t s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
                wt = w[t & 15] += s0 + w[(t + 9) & 15] + s1;
            }
            uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + (g ^ (e & (f ^ g))) + kCptSha256K[t] + wt;
            uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) | (c & (a | b)));
            // The shift runs from h down to a so that each value is read before it is overwritten;
            // e in particular needs d before d takes c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// Reads the flag through UseHardware first, so the result is a settled choice that can be passed
// back to restore it. Asking for hardware on a processor without support selects the portable
// code.
bool CptShaUseHardware(bool use) {
    bool previous = UseHardware();
    g_useHardware.store(use && CptShaHwSupported() ? 1 : 0, std::memory_order_relaxed);
    return previous;
}

bool CptShaHardwareAvailable() {
    return CptShaHwSupported();
}

// ---------------------------------------------------------------------------
// SHA-1 primitives: the chaining words live in the caller's digest.
// ---------------------------------------------------------------------------
void CptSha1Init(CptSha1Context *context, void *digest) {
    ASSERT(context);
    ASSERT(digest);
    context->bitsLow = 0;
    context->bitsHigh = 0;
    // From here to the final call the digest buffer holds 20 bytes of working state, which the
    // caller must leave untouched.
    memcpy(digest, kSha1Init, sizeof kSha1Init);
}

void CptSha1Update(CptSha1Context *context, void *digest, uint32_t bytes, const void *data) {
    ASSERT(context);
    ASSERT(digest);
    ASSERT(data || bytes == 0);
    if (bytes == 0)
        return;
    // The fill is derived from the bit count, so it must be read before AddBits. After 70 bytes
    // bitsLow is 560, and 560 >> 3 = 70 leaves 6 buffered.
    uint32_t used = (context->bitsLow >> 3) & 63;
    AddBits(&context->bitsLow, &context->bitsHigh, bytes);
    uint32_t h[5];
    // The words are worked on in an aligned local copy, since digest may have any alignment, and
    // are stored back for the next call.
    memcpy(h, digest, sizeof h);
    Absorb(context->block, used, static_cast<const uint8_t *>(data), bytes,
           [&h](const uint8_t *p, size_t n) { Sha1Blocks(h, p, n); });
    memcpy(digest, h, sizeof h);
}

void CptSha1Final(CptSha1Context *context, void *digest) {
    ASSERT(context);
    ASSERT(digest);
    uint32_t h[5];
    memcpy(h, digest, sizeof h);
    // The count passed covers the message only; padding never goes through AddBits.
    Pad(context->block, (context->bitsLow >> 3) & 63, context->bitsLow, context->bitsHigh,
        [&h](const uint8_t *p, size_t n) { Sha1Blocks(h, p, n); });
    // Host order is the program's digest order.
    memcpy(digest, h, sizeof h);
    PlatWipe(context, sizeof *context);
}

// ---------------------------------------------------------------------------
// SHA-256 primitives.
// ---------------------------------------------------------------------------
void CptSha256Init(CptSha256Context *context) {
    ASSERT(context);
    context->bitsLow = 0;
    context->bitsHigh = 0;
    context->blockBytes = 0;
    memcpy(context->state, kSha256Init, sizeof kSha256Init);
}

void CptSha256Update(CptSha256Context *context, uint32_t bytes, const void *data) {
    ASSERT(context);
    ASSERT(data || bytes == 0);
    if (bytes == 0)
        return;
    AddBits(&context->bitsLow, &context->bitsHigh, bytes);
    Absorb(context->block, context->blockBytes, static_cast<const uint8_t *>(data), bytes,
           [context](const uint8_t *p, size_t n) { Sha256Blocks(context->state, p, n); });
    // Updated after Absorb, which needs the old fill: 60 + 200 = 260 leaves 4. A 32-bit wrap of
    // the sum does no harm, as 2^32 is a multiple of 64.
    context->blockBytes = (context->blockBytes + bytes) & 63;
}

void CptSha256Final(CptSha256Context *context, void *digest) {
    ASSERT(context);
    ASSERT(digest);
    Pad(context->block, context->blockBytes, context->bitsLow, context->bitsHigh,
        [context](const uint8_t *p, size_t n) { Sha256Blocks(context->state, p, n); });
    auto *out = static_cast<uint8_t *>(digest);
    // Unlike SHA-1, these words are stored most significant byte first, the published order.
    for (int n = 0; n < 8; ++n)
        StoreBe32(out + 4 * n, context->state[n]);
    PlatWipe(context, sizeof *context);
}

// ---------------------------------------------------------------------------
// Entry points.
// ---------------------------------------------------------------------------
void CptHashMulti(uint32_t algorithm, void *digest, uint32_t count, const uint32_t *sizes,
                  const void *const *buffers) {
    ASSERTMSG(algorithm == kCptHashSha1 || algorithm == kCptHashSha256, "algorithm");
    ASSERT(digest);
    ASSERT(count == 0 || (sizes && buffers));
    // The buffers hash as one concatenated message, so "ab", "c" equals "abc", and a count of 0
    // gives the hash of the empty message. A buffer may be null if its size is 0. For SHA-1 no
    // buffer may overlap digest, which is overwritten at init; SHA-256 writes it only after the
    // input is read.
    if (algorithm == kCptHashSha1) {
        CptSha1Context context;
        CptSha1Init(&context, digest);
        for (uint32_t n = 0; n < count; ++n)
            CptSha1Update(&context, digest, sizes[n], buffers[n]);
        CptSha1Final(&context, digest);
    } else {
        CptSha256Context context;
        CptSha256Init(&context);
        for (uint32_t n = 0; n < count; ++n)
            CptSha256Update(&context, sizes[n], buffers[n]);
        CptSha256Final(&context, digest);
    }
}

void CptHash(uint32_t algorithm, void *digest, uint32_t bytes, const void *data) {
    // A single message is a list of one, with the bytes parameter itself serving as the size
    // array.
    const void *buffers[1] = {data};
    CptHashMulti(algorithm, digest, 1, &bytes, buffers);
}
