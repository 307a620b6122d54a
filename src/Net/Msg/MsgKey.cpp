// Key exchange (Diffie-Hellman against the server's fixed key, then a server
// nonce) and the stream ciphers that the result keys.
//
// Both cipher directions start from one keyed state: the first byte sent and
// the first byte received use the same key-stream byte. That is what the
// server speaks; docs/NetMsg.md records it as a known weakness.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"
#include "Platform/PlatApi.h"

namespace {

// The project's own test block (generator 2, a 512-bit safe prime, the
// public value of the test server key). A deployment replaces it with
// MsgKeyExchangeSetParams.
constexpr uint8_t kDefaultParams[kMsgKeyParamsBytes] = {
    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xB7, 0xAE, 0xEE, 0x04,
    0xDF, 0x2A, 0x39, 0x15, 0xE2, 0x25, 0x37, 0xC4, 0x15, 0xF5, 0x3F, 0x73,
    0x6A, 0x7E, 0x5D, 0x1A, 0x98, 0x95, 0x8B, 0x16, 0x94, 0x86, 0x24, 0x00,
    0x54, 0x90, 0x84, 0xF8, 0x65, 0x04, 0xEF, 0x75, 0x67, 0x1F, 0xC7, 0x83,
    0xA2, 0xAE, 0x38, 0xC0, 0x57, 0x0C, 0x8A, 0xE1, 0x94, 0x6B, 0x8A, 0x0F,
    0xBA, 0xF2, 0x41, 0x3C, 0x55, 0x9E, 0xBA, 0x86, 0x68, 0x98, 0x42, 0xE2,
    0x53, 0x73, 0x56, 0x4B, 0x7B, 0xB4, 0x00, 0x5A, 0x66, 0x02, 0x9A, 0xCE,
    0xB9, 0xCF, 0xF6, 0xB3, 0x52, 0xFE, 0xEB, 0xDA, 0x47, 0xB6, 0xEE, 0xE2,
    0x93, 0x54, 0xD1, 0xD8, 0x9F, 0x40, 0x8B, 0x04, 0x68, 0x85, 0x3D, 0x2B,
    0xFD, 0x38, 0x35, 0xBD, 0x1A, 0x46, 0x2C, 0xF1, 0xB8, 0xF2, 0xF2, 0xBC,
    0x37, 0xFD, 0xE2, 0x8F, 0xAA, 0x3E, 0xED, 0x89, 0xB3, 0x3D, 0xB3, 0x56,
    0x3E, 0xE8, 0x72, 0x68,
};

// Read only while g_paramsSet is true; otherwise the default block applies.
uint8_t g_params[kMsgKeyParamsBytes];
bool g_paramsSet = false;

// Copies instead of casting, because the address may not be aligned for a 32-bit read. The value
// is taken in the machine's own byte order.
uint32_t LoadU32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

}  // namespace

// A key shorter than kMsgKeyBytes is padded with zeros, then mixed, and the mixed bytes key RC4.
// The local copy is wiped because it is key material.
void MsgCipherInit(MsgCipher *c, uint32_t keyBytes, const void *key) {
    ASSERTMSG(keyBytes <= kMsgKeyBytes, "cipher key longer than 20 bytes");
    uint8_t buffer[kMsgKeyBytes] = {};
    const auto *k = static_cast<const uint8_t *>(key);
    for (uint32_t n = 0; n < keyBytes; ++n)
        buffer[n] ^= k[n];
    CptKeyMix(buffer);
    CptRc4Init(c, kMsgKeyBytes, buffer);
    PlatWipe(buffer, sizeof(buffer));
}

// Each call advances the RC4 state by the number of bytes, so both ends must process the same
// bytes in the same order. How they are split into calls makes no difference.
void MsgCipherCrypt(MsgCipher *c, uint32_t bytes, const void *in, void *out) {
    if (bytes)
        CptRc4Crypt(c, bytes, in, out);
}

// Returns the live block, not a copy: a later MsgKeyExchangeSetParams may change what the pointer
// shows.
const void *MsgKeyExchangeParams(uint32_t *size) {
    if (size)
        *size = kMsgKeyParamsBytes;
    return g_paramsSet ? g_params : kDefaultParams;
}

// Null goes back to the default block. A block of the wrong size, or whose first word is not 1, is
// refused and leaves the current choice as it was.
bool MsgKeyExchangeSetParams(uint32_t size, const void *params) {
    if (!params) {
        g_paramsSet = false;
        return true;
    }
    if (size != kMsgKeyParamsBytes || LoadU32(static_cast<const uint8_t *>(params)) != 1)
        return false;
    memcpy(g_params, params, kMsgKeyParamsBytes);
    g_paramsSet = true;
    return true;
}

// The block holds the word 1, the generator g at 4, the prime p at 8 and the server's public value
// y at 72, the last two 64 bytes each. The secret exponent x is expanded from the seed, so equal
// seeds give equal results. With small numbers, p = 23, g = 5, y = 19 and x = 6 give a client
// public value of 8 and a shared value of 2. A refused block leaves both outputs untouched, so the
// caller must have initialised them.
void MsgKeyExchangeCompute(uint32_t paramsSize, const void *params, uint32_t seedBytes, const void *seed,
                           BigNum *shared, BigNum *clientPublic) {
    const auto *block = static_cast<const uint8_t *>(params);
    if (paramsSize != kMsgKeyParamsBytes || !block || LoadU32(block) != 1)
        return;
    BigNum p, y, g, s, x;
    BigNumInitBytes(&p, 64, block + 8);
    BigNumInitBytes(&y, 64, block + 72);
    BigNumInitU32(&g, LoadU32(block + 4));
    BigNumInitBytes(&s, seedBytes, seed);
    BigNumInit(&x);
    BigNumRandomBits(&x, 512, &s);
    // BigNumModExp requires a modulus that is not zero.
    if (p.count != 0) {
        BigNumModExp(shared, y, x, p);
        BigNumModExp(clientPublic, g, x, p);
    }
    BigNumFree(&p);
    BigNumFree(&y);
    BigNumFree(&g);
    BigNumFree(&s);
    BigNumFree(&x);
}

// Takes at most kMsgKeyBytes of the seed: the rest of a longer one is ignored, and a shorter one
// fills only the front of the wiped field. Without a seed the random pool supplies it.
void MsgConnSetSeed(MsgConn *conn, uint32_t seedBytes, const void *seed) {
    ASSERT(conn != nullptr);
    if (seedBytes) {
        PlatWipe(conn->keyMaterial, kMsgKeyBytes);
        memcpy(conn->keyMaterial, seed, seedBytes < kMsgKeyBytes ? seedBytes : kMsgKeyBytes);
    } else {
        RandomPoolFill(kMsgKeyBytes, conn->keyMaterial);
    }
}

// keyMaterial changes its role here: it enters as the seed and leaves holding the first
// kMsgKeyBytes of the shared value, which MsgConnKeyRecord later combines with the server's nonce.
void MsgKeyExchangeStart(MsgConn *conn, uint32_t paramsSize, const void *params) {
    BigNum shared, pub;
    BigNumInit(&shared);
    BigNumInit(&pub);
    MsgKeyExchangeCompute(paramsSize, params, kMsgKeyBytes, conn->keyMaterial, &shared, &pub);
    PlatWipe(conn->keyMaterial, kMsgKeyBytes);
    uint32_t bytes = 0;
    const void *data = BigNumGetBytes(shared, &bytes);
    if (bytes)
        memcpy(conn->keyMaterial, data, bytes < kMsgKeyBytes ? bytes : kMsgKeyBytes);
    if (conn->socket) {
        const void *pubBytes = BigNumGetBytes(pub, &bytes);
        ASSERT(bytes <= 64);
        uint8_t record[2 + 64];
        record[0] = 0;
        // The length counts the two header bytes. Zero words at the top of the public value are
        // not sent, so it varies: 64 bytes give 66, 60 give 62.
        record[1] = static_cast<uint8_t>(2 + bytes);
        if (bytes)
            memcpy(record + 2, pubBytes, bytes);
        MsgSocketSend(conn->socket, record, 2 + bytes);
    }
    BigNumFree(&shared);
    BigNumFree(&pub);
}

// Returns the bytes consumed, or 0 when the connection must be dropped. Type 1 carries the 20-byte
// nonce, hence the length of 22, and is accepted only once, as it ends the key exchange state.
uint32_t MsgConnKeyRecord(MsgConn *conn, void *arg, uint32_t size, const uint8_t *data) {
    if (size < 2 || data[1] > size)
        return 0;
    const uint8_t type = data[0], length = data[1];
    if (type == 1) {
        if (conn->state != kMsgStateKeyExchange || length != 22)
            return 0;
        uint8_t key[kMsgKeyBytes];
        for (uint32_t n = 0; n < kMsgKeyBytes; ++n)
            key[n] = data[2 + n] ^ conn->keyMaterial[n];
        conn->state = kMsgStateEstablished;
        MsgCipherInit(&conn->recvCipher, kMsgKeyBytes, key);
        // Has to be copied before recvCipher processes its first byte, as its state moves on from
        // there.
        conn->sendCipher = conn->recvCipher;
        PlatWipe(key, sizeof(key));
        PlatWipe(conn->keyMaterial, kMsgKeyBytes);
        // Called with the state and both ciphers ready, so the callback can already write to the
        // connection. A result of 0 drops it.
        if (conn->callback && !conn->callback(arg, 0))
            return 0;
        return 22;
    }
    // Hands the word after the header to the callback, then falls through to 0, so this record
    // ends the connection. The minimum of 6 covers the header and that word.
    if (type == 2 && conn->state == kMsgStateKeyExchange && length >= 6) {
        if (conn->callback)
            conn->callback(arg, LoadU32(data + 2));
    }
    return 0;
}
