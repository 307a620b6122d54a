// Credential encryption for store orders: RSAES-OAEP (PKCS #1 v2) with
// SHA-1, MGF1-SHA-1 and an empty label, to the store's public key. The relay
// in between (the auth server) cannot read the card text and code; only the
// holder of the private key can.
#include <atomic>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"
#include "Crypt/CptApi.h"
#include "Crypt/LmgPriv.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kMinKeyBytes = 64;
constexpr uint32_t kMaxKeyBytes = 512;
constexpr uint32_t kHashBytes = 20;
// EM = 0 || seed (20) || lHash (20) || PS || 01 || M.
constexpr uint32_t kOaepOverhead = 2 * kHashBytes + 2;
constexpr uint8_t kPublicExponent[3] = {0x01, 0x00, 0x01};  // 65537, little-endian

// The built-in store key: 2048-bit modulus, little-endian.
constexpr uint8_t kDefaultModulus[kLmgDefaultKeyBytes] = {
    0x0F, 0x24, 0x5E, 0xCC, 0xE8, 0x4C, 0x72, 0xFE, 0x7D, 0xBF, 0x2C, 0x59, 0x01, 0x79, 0x9A, 0xDF,
    0xA3, 0x8B, 0xAA, 0x67, 0x29, 0x8C, 0x59, 0x9B, 0x4B, 0x2B, 0x19, 0x73, 0xEC, 0x6F, 0x76, 0x7D,
    0x7E, 0x6E, 0xA9, 0x9C, 0x5C, 0x84, 0xE2, 0xA8, 0x0B, 0x01, 0x7F, 0x7C, 0x2C, 0x7A, 0xF9, 0xDB,
    0x92, 0xA4, 0x77, 0x09, 0xD0, 0x10, 0xC1, 0x1A, 0x65, 0x23, 0x9E, 0x83, 0x04, 0xAA, 0x6B, 0x66,
    0x5B, 0xCE, 0xCA, 0x29, 0x90, 0x86, 0x11, 0x91, 0xAB, 0x8E, 0x0D, 0x4E, 0xCF, 0x00, 0x2B, 0x84,
    0xF9, 0xE5, 0x37, 0x94, 0x41, 0xAB, 0xAA, 0x93, 0x3A, 0xE1, 0x85, 0x88, 0x7D, 0xA1, 0xAA, 0xE4,
    0x4C, 0xF0, 0xD3, 0x58, 0xB4, 0xF4, 0x42, 0x7F, 0xE5, 0x3D, 0xAB, 0x64, 0x6B, 0x44, 0x44, 0xBC,
    0xC0, 0x5C, 0xBE, 0x34, 0xA0, 0x3A, 0x98, 0x0B, 0x06, 0x97, 0x81, 0x09, 0x6F, 0xB3, 0x95, 0x65,
    0x2E, 0x71, 0xB7, 0x78, 0xF9, 0x46, 0xF3, 0xC0, 0xDE, 0x32, 0x50, 0x4D, 0xD2, 0xB5, 0xED, 0xD8,
    0x18, 0x8A, 0xA6, 0x46, 0x06, 0x65, 0xFA, 0x70, 0x20, 0xF3, 0xD4, 0x0F, 0xD8, 0x8E, 0x24, 0x3D,
    0x86, 0xEE, 0xE4, 0x95, 0x70, 0x73, 0xA8, 0x46, 0x4A, 0x5E, 0xE2, 0xA7, 0x9F, 0x7C, 0x11, 0x46,
    0x19, 0x9D, 0x20, 0x4A, 0x6F, 0xE8, 0x06, 0x85, 0x1F, 0x54, 0x87, 0x7F, 0x42, 0x1B, 0xF7, 0xD0,
    0x29, 0xEB, 0xBD, 0x42, 0x61, 0xBF, 0x53, 0xB6, 0x5B, 0xB0, 0x62, 0x3A, 0x23, 0x27, 0xAA, 0x73,
    0x3A, 0x03, 0x6B, 0xBC, 0xAE, 0x2D, 0xAC, 0x10, 0x5B, 0x1E, 0x95, 0x6C, 0xCA, 0x36, 0xB9, 0x02,
    0xC9, 0x01, 0x74, 0x62, 0x98, 0xA1, 0x31, 0x04, 0x0D, 0x2E, 0xAB, 0x3E, 0x5C, 0x95, 0xA0, 0xDE,
    0x25, 0x09, 0xFE, 0x37, 0x36, 0xDC, 0xEE, 0xEA, 0x79, 0x3E, 0x87, 0x96, 0x4F, 0xF1, 0x41, 0x9F,
};

struct PublicKey {
    uint32_t bytes;
    uint8_t modulus[kMaxKeyBytes];
};

// The key setting, replaced as a whole under its lock; encryptions take a
// copy, so a change never mixes two keys.
struct KeySetting {
    OsCritSect lock;
    PublicKey key;
};

KeySetting &Setting() {
    static KeySetting *setting = [] {
        auto *s = new KeySetting{};
        OsCritInit(&s->lock);
        s->key.bytes = kLmgDefaultKeyBytes;
        memcpy(s->key.modulus, kDefaultModulus, sizeof kDefaultModulus);
        return s;
    }();
    return *setting;
}

PublicKey CurrentKey() {
    KeySetting &s = Setting();
    OsCritLock lock(&s.lock);
    return s.key;
}

std::atomic<LmgSeedSource> g_seedSource{nullptr};

// Reverses each 4-byte group: the program's SHA-1 order to the published.
void WordsToPublishedOrder(uint8_t *digest) {
    for (uint32_t n = 0; n < kHashBytes; n += 4) {
        uint32_t w;
        memcpy(&w, digest + n, 4);
        w = __builtin_bswap32(w);
        memcpy(digest + n, &w, 4);
    }
}

uint32_t EncryptWithKey(const PublicKey &key, uint32_t outBytes, void *out, uint32_t messageBytes,
                        const void *message) {
    const uint32_t k = key.bytes;
    ASSERTMSG(messageBytes <= k - kOaepOverhead, "message too long");
    ASSERTMSG(outBytes >= k, "output too small");
    ASSERT(out);

    uint8_t em[kMaxKeyBytes];
    LmgOaepEncode(k, em, messageBytes, message);
    uint32_t written = LmgRsaPublicBlock(k, em, key.modulus, static_cast<uint8_t *>(out));
    PlatWipe(em, sizeof em);
    return written;
}

}  // namespace

uint32_t LmgRsaPublicBlock(uint32_t k, const uint8_t *em, const uint8_t *modulus, uint8_t *out) {
    ASSERT(k != 0 && k <= kMaxKeyBytes);
    ASSERT(em && modulus && out);
    // The encoded block read big-endian, as a little-endian number.
    uint8_t le[kMaxKeyBytes];
    for (uint32_t n = 0; n < k; ++n)
        le[n] = em[k - 1 - n];
    BigNum m, e, n, c;
    BigNumInitBytes(&m, k, le);
    PlatWipe(le, sizeof le);
    BigNumInitBytes(&e, sizeof kPublicExponent, kPublicExponent);
    BigNumInitBytes(&n, k, modulus);
    BigNumInit(&c);
    BigNumModExpPublic(&c, m, e, n);
    BigNumFree(&m);

    // Always k bytes, most significant first, zeros on the left: the
    // decrypting side reads the block as one k-byte number, so a shorter c
    // written at the front would be read as c x 2^(8 x missing bytes).
    uint32_t cBytes;
    const auto *cw = static_cast<const uint8_t *>(BigNumGetBytes(c, &cBytes));
    ASSERT(cBytes <= k);
    memset(out, 0, k);
    for (uint32_t i = 0; i < cBytes; ++i)
        out[k - 1 - i] = cw[i];
    BigNumFree(&c);
    BigNumFree(&e);
    BigNumFree(&n);
    return k;
}

bool LmgSetPublicKey(uint32_t modulusBytes, const void *modulus) {
    if (!modulus || modulusBytes < kMinKeyBytes || modulusBytes > kMaxKeyBytes || modulusBytes % 4 != 0)
        return false;
    const auto *m = static_cast<const uint8_t *>(modulus);
    if (m[modulusBytes - 1] == 0 || (m[0] & 1) == 0)
        return false;
    KeySetting &s = Setting();
    OsCritLock lock(&s.lock);
    s.key.bytes = modulusBytes;
    memcpy(s.key.modulus, m, modulusBytes);
    return true;
}

void LmgResetPublicKey() {
    bool ok = LmgSetPublicKey(sizeof kDefaultModulus, kDefaultModulus);
    ASSERT(ok);
}

uint32_t LmgPublicKeyBytes() {
    KeySetting &s = Setting();
    OsCritLock lock(&s.lock);
    return s.key.bytes;
}

#if VD_TEST_BUILD
LmgSeedSource LmgSetSeedSourceForTest(LmgSeedSource source) {
    return g_seedSource.exchange(source);
}
#endif

void LmgSha1(const void *data, uint32_t bytes, uint8_t *out, uint32_t outBytes) {
    ASSERT(out);
    ASSERT(outBytes == kHashBytes);
    CptHash(kCptHashSha1, out, bytes, data);
    WordsToPublishedOrder(out);
}

void LmgMgf1(const void *seed, uint32_t seedBytes, void *target, uint32_t targetBytes) {
    ASSERT(seed || seedBytes == 0);
    ASSERT(target || targetBytes == 0);
    auto *t = static_cast<uint8_t *>(target);
    uint8_t block[kHashBytes];
    for (uint32_t counter = 0, done = 0; done < targetBytes; ++counter) {
        const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                              static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
        const uint32_t sizes[2] = {seedBytes, 4};
        const void *buffers[2] = {seed, c};
        CptHashMulti(kCptHashSha1, block, 2, sizes, buffers);
        WordsToPublishedOrder(block);
        uint32_t take = targetBytes - done < kHashBytes ? targetBytes - done : kHashBytes;
        for (uint32_t n = 0; n < take; ++n)
            t[done + n] ^= block[n];
        done += take;
    }
    PlatWipe(block, sizeof block);
}

void LmgOaepEncode(uint32_t k, void *em, uint32_t messageBytes, const void *message) {
    ASSERT(em);
    ASSERT(k >= kOaepOverhead);
    ASSERTMSG(messageBytes <= k - kOaepOverhead, "message too long");
    ASSERT(message || messageBytes == 0);
    auto *out = static_cast<uint8_t *>(em);
    uint8_t *seed = out + 1;
    uint8_t *db = out + 1 + kHashBytes;
    const uint32_t dbBytes = k - 1 - kHashBytes;

    out[0] = 0;
    // DB = lHash || PS (zeros) || 01 || M.
    LmgSha1(nullptr, 0, db, kHashBytes);
    const uint32_t psBytes = k - messageBytes - kOaepOverhead;
    memset(db + kHashBytes, 0, psBytes);
    db[kHashBytes + psBytes] = 0x01;
    if (messageBytes)
        memcpy(db + kHashBytes + psBytes + 1, message, messageBytes);

    memset(seed, 0, kHashBytes);
    if (LmgSeedSource source = g_seedSource.load())
        source(kHashBytes, seed);
    else
        RandomPoolFill(kHashBytes, seed);

    LmgMgf1(seed, kHashBytes, db, dbBytes);
    LmgMgf1(db, dbBytes, seed, kHashBytes);
}

uint32_t LmgEncryptBytes(uint32_t outBytes, void *out, uint32_t messageBytes, const void *message) {
    return EncryptWithKey(CurrentKey(), outBytes, out, messageBytes, message);
}

uint32_t LmgEncrypt(uint32_t outBytes, void *out, const char16_t *first, const char16_t *second) {
    ASSERT(first);
    ASSERT(second);
    const PublicKey key = CurrentKey();
    const uint32_t limit = key.bytes - kOaepOverhead;
    // The store server decodes the text one UTF-16 unit at a time: a
    // surrogate is its own three-byte sequence, as StrToUtf8 writes it.
    const uint32_t firstBytes = StrUtf8Size(first) - 1;
    const uint32_t secondBytes = StrUtf8Size(second) - 1;
    const uint64_t bytes = uint64_t(firstBytes) + 1 + secondBytes;
    ASSERTMSG(bytes <= limit, "message too long");
    if (bytes > limit)
        return 0;
    // Room for the terminators StrToUtf8 writes: limit is k - 42.
    char message[kMaxKeyBytes];
    StrToUtf8(message, first, firstBytes + 1);
    message[firstBytes] = ':';
    StrToUtf8(message + firstBytes + 1, second, secondBytes + 1);
    uint32_t written = EncryptWithKey(key, outBytes, out, static_cast<uint32_t>(bytes), message);
    PlatWipe(message, sizeof message);
    return written;
}
