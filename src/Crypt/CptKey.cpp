// RC4 and the cipher keys behind HCryptKey handles, the key derivation and the program's fixed
// key mix.
#include <bit>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Crypt/CptApi.h"
#include "Platform/PlatApi.h"

// ---------------------------------------------------------------------------
// RC4.
// ---------------------------------------------------------------------------
void CptRc4Init(CptRc4State *state, uint32_t keyBytes, const void *key) {
    ASSERT(state);
    ASSERT(keyBytes != 0);
    ASSERT(key);
    const auto *k = static_cast<const uint8_t *>(key);
    for (uint32_t n = 0; n < 256; ++n)
        state->s[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    uint32_t at = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        uint8_t t = state->s[n];
        j = static_cast<uint8_t>(j + t + k[at]);
        if (++at == keyBytes)
            at = 0;
        state->s[n] = state->s[j];
        state->s[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

void CptRc4Crypt(CptRc4State *state, uint32_t bytes, const void *in, void *out) {
    ASSERT(state);
    ASSERT(bytes == 0 || (in && out));
    const auto *src = static_cast<const uint8_t *>(in);
    auto *dst = static_cast<uint8_t *>(out);
    if (bytes == 0)
        return;
    uint8_t *s = state->s;
    // Indices live in 32-bit registers, masked where they index, so no
    // byte-register merges sit on the j chain.
    uint32_t i = state->i & 0xFF;
    uint32_t j = state->j & 0xFF;
    // Each byte reads the next byte's s[i + 1] before its own swap stores,
    // so the next j does not wait on this byte's store addresses; when the
    // swap wrote that entry (j == i + 1) the early read is replaced.
    uint32_t si = s[(i + 1) & 0xFF];
    auto step = [&]() -> uint32_t {
        i = (i + 1) & 0xFF;
        j = (j + si) & 0xFF;
        const uint32_t sj = s[j];
        const uint32_t next = (i + 1) & 0xFF;
        uint32_t nextSi = s[next];
        s[i] = static_cast<uint8_t>(sj);
        s[j] = static_cast<uint8_t>(si);
        const uint32_t k = s[(si + sj) & 0xFF];
        nextSi = next == j ? si : nextSi;
        si = nextSi;
        return k;
    };
    // Eight key bytes are gathered into one word and applied with one load,
    // one XOR and one store: the byte loop's own loads and stores of the
    // data no longer compete with the permutation's.
    static_assert(std::endian::native == std::endian::little, "key byte b is bits 8b..8b+7 of the word");
    uint32_t n = 0;
    for (; bytes - n >= 8; n += 8) {
        uint64_t keyWord = 0;
#pragma GCC unroll 8
        for (uint32_t b = 0; b < 8; ++b)
            keyWord |= uint64_t(step()) << (8 * b);
        uint64_t word;
        memcpy(&word, src + n, 8);
        word ^= keyWord;
        memcpy(dst + n, &word, 8);
    }
    for (; n < bytes; ++n)
        dst[n] = static_cast<uint8_t>(src[n] ^ step());
    state->i = i;
    state->j = j;
}

// ---------------------------------------------------------------------------
// Key objects.
// ---------------------------------------------------------------------------
CCryptKey::CCryptKey(uint32_t keyBytes, const void *key) {
    CptRc4Init(&m_rc4, keyBytes, key);
}

CCryptKey::~CCryptKey() {
    PlatWipe(&m_rc4, sizeof m_rc4);
}

void CCryptKey::Encipher(void *out, uint32_t bytes, const void *in) {
    CptRc4Crypt(&m_rc4, bytes, in, out);
}

HCryptKey CptKeyCreate(uint32_t kind, uint32_t keyBytes, const void *key) {
    ASSERTMSG(kind == kCptKeyRc4, "kind");
    return CptKeyKind::Create(new CCryptKey(keyBytes, key), "HCryptKey");
}

void CptKeyCrypt(HCryptKey key, void *out, uint32_t bytes, const void *data) {
    CCryptKey *object = CptKeyKind::Get(key);
    ASSERT(object);
    object->Encipher(out, bytes, data);
}

// ---------------------------------------------------------------------------
// Derivation and the fixed mix.
// ---------------------------------------------------------------------------
void CptKeyMix(uint8_t key[kCptKeyDeriveBytes]) {
    ASSERT(key);
    uint32_t w[5];
    memcpy(w, key, sizeof w);
    uint32_t a = 0x67452301u, b = 0xEFCDAB89u, c = 0x98BADCFEu, d = 0x10325476u, e = 0xC3D2E1F0u;
    for (uint32_t r = 0; r < 20; ++r) {
        uint32_t t = std::rotl(a, 5) + ((b & c) | (~b & d)) + e + 0x5A827999u + w[r % 5];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    w[0] += a;
    w[1] += b;
    w[2] += c;
    w[3] += d;
    w[4] += e;
    memcpy(key, w, sizeof w);
    PlatWipe(w, sizeof w);
}

void CptKeyDerive(uint32_t kind, uint32_t bytes, const void *material, uint8_t out[kCptKeyDeriveBytes]) {
    ASSERTMSG(kind == kCptKeyRc4, "kind");
    ASSERT(bytes != 0);
    ASSERT(material);
    ASSERT(out);
    const auto *m = static_cast<const uint8_t *>(material);
    for (uint32_t n = 0; n < kCptKeyDeriveBytes; ++n)
        out[n] = m[n % bytes];
    for (uint32_t n = kCptKeyDeriveBytes; n < bytes; ++n)
        out[n % kCptKeyDeriveBytes] ^= m[n];
    CptKeyMix(out);
}

void CptKeyCrypt(HCryptKey key, CArray<uint8_t> *out, uint32_t bytes, const void *data) {
    ArrayResize(out, bytes, bytes);
    CptKeyCrypt(key, out->data, bytes, data);
}

void CptKeyDerive(uint32_t kind, uint32_t bytes, const void *material, CArray<uint8_t> *out) {
    ArrayResize(out, kCptKeyDeriveBytes, kCptKeyDeriveBytes);
    CptKeyDerive(kind, bytes, material, out->data);
}
