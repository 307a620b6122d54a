// The client's cryptography: SHA-1 and SHA-256, RC4 and cipher keys, the
// big numbers behind the key exchange and the credential encryption, the
// login hashes, the random pool, the region tables and the store's credential
// encryption. This header is the folder's whole public face.
//
// Secrets (passwords, login hashes, card texts, pool state) never reach the
// log; every routine here that holds one in its own memory wipes it before
// returning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

// ---------------------------------------------------------------------------
// Hashes. Algorithm 0 is SHA-1, 1 is SHA-256; any other number is a failed
// assertion. Hashing never fails.
//
// The program's SHA-1 digest is the five chaining words H0..H4, each stored
// least significant byte first (the published digest stores them most
// significant byte first): the empty message gives EE A3 39 DA ... Login
// hashes and proofs on the wire use this order; LmgSha1 converts to the
// published one. SHA-256 digests are in the published order.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCptHashSha1 = 0;
inline constexpr uint32_t kCptHashSha256 = 1;
inline constexpr uint32_t kCptSha1Bytes = 20;
inline constexpr uint32_t kCptSha256Bytes = 32;

// digest receives 20 or 32 bytes.
void CptHash(uint32_t algorithm, void *digest, uint32_t bytes, const void *data);
// The buffers are hashed one after another as one message.
void CptHashMulti(uint32_t algorithm, void *digest, uint32_t count, const uint32_t *sizes,
                  const void *const *buffers);

// SHA-1 primitives. The chaining words live in the caller's 20-byte digest
// (in the program's byte order) from init to final; the context holds the
// bit count and the partial block. Final wipes the context.
struct CptSha1Context {
    uint32_t bitsLow;
    uint32_t bitsHigh;
    uint8_t block[64];
};
static_assert(sizeof(CptSha1Context) == 72, "two count words and one block");
void CptSha1Init(CptSha1Context *context, void *digest);
void CptSha1Update(CptSha1Context *context, void *digest, uint32_t bytes, const void *data);
void CptSha1Final(CptSha1Context *context, void *digest);

// SHA-256 primitives: the published algorithm in every respect.
struct CptSha256Context {
    uint32_t bitsLow;
    uint32_t bitsHigh;
    uint32_t blockBytes;
    uint32_t state[8];
    uint8_t block[64];
};
static_assert(sizeof(CptSha256Context) == 108, "count, fill, eight words and one block");
void CptSha256Init(CptSha256Context *context);
void CptSha256Update(CptSha256Context *context, uint32_t bytes, const void *data);
void CptSha256Final(CptSha256Context *context, void *digest);

// The block functions use the processor's SHA instructions when it has them
// (checked once at run time) and portable code otherwise. Tests and
// benchmarks switch to the portable code with false; returns the previous
// choice. CptShaHardwareAvailable tells whether the processor has them.
bool CptShaUseHardware(bool use);
bool CptShaHardwareAvailable();

// ---------------------------------------------------------------------------
// RC4. The state advances with every byte; the same call enciphers and
// deciphers. The message connections keep one state per direction.
// ---------------------------------------------------------------------------
struct CptRc4State {
    uint32_t i;
    uint32_t j;
    uint8_t s[256];
};
static_assert(sizeof(CptRc4State) == 264, "two indices and the permutation");

// REQUIRES: keyBytes > 0, key non-null. The key bytes are used as given.
void CptRc4Init(CptRc4State *state, uint32_t keyBytes, const void *key);
// out may equal in. REQUIRES: in and out non-null when bytes > 0.
void CptRc4Crypt(CptRc4State *state, uint32_t bytes, const void *in, void *out);

// ---------------------------------------------------------------------------
// Cipher keys: objects reached through HCryptKey handles (type name
// "HCryptKey", access key "cryp"). Only kind 2 (RC4) exists; any other kind
// is a failed assertion. A key lives until its last handle is closed
// (HandleClose); its stream advances with every CptKeyCrypt.
//
// Thread rules: a key is used by one thread at a time.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCptKeyRc4 = 2;
inline constexpr uint32_t kCptKeyDeriveBytes = 20;

VD_DECLARE_HANDLE(HCryptKey);

class CCryptKey : public CHandleObject {
public:
    CCryptKey(uint32_t keyBytes, const void *key);
    // Wipes the cipher state.
    ~CCryptKey() override;
    // out receives bytes bytes: in XOR the key stream, which continues from
    // the previous call. out may equal in.
    virtual void Encipher(void *out, uint32_t bytes, const void *in);

private:
    CptRc4State m_rc4;
};

using CptKeyKind = THandleKind<HCryptKey, CCryptKey, HandleKey("cryp")>;

// REQUIRES: kind 2, keyBytes > 0, key non-null. Keys RC4 with the bytes as
// given. Never returns null.
HCryptKey CptKeyCreate(uint32_t kind, uint32_t keyBytes, const void *key);
// out (bytes bytes; the caller sizes its byte array to bytes first) receives
// data XOR the key's stream. A closed, stale or foreign handle is a failed
// assertion.
void CptKeyCrypt(HCryptKey key, void *out, uint32_t bytes, const void *data);
// The same into a byte array, which is resized to bytes first.
void CptKeyCrypt(HCryptKey key, CArray<uint8_t> *out, uint32_t bytes, const void *data);

// Derives a 20-byte cipher key from material of any length: the material is
// repeated or folded to 20 bytes (out[n] = material[n mod bytes], then
// out[n mod 20] ^= material[n] for n >= 20) and passed through CptKeyMix.
// REQUIRES: kind 2, bytes > 0, material and out non-null.
void CptKeyDerive(uint32_t kind, uint32_t bytes, const void *material, uint8_t out[kCptKeyDeriveBytes]);
// The same into a byte array, which becomes the 20-byte key.
void CptKeyDerive(uint32_t kind, uint32_t bytes, const void *material, CArray<uint8_t> *out);

// The program's fixed key mix, shared by the key derivation and the message
// ciphers' keying (both ends of a connection and the tools that key the text
// files must use the same). In place over 20 bytes read as five
// little-endian words W0..W4:
//   (a, b, c, d, e) = (67452301, EFCDAB89, 98BADCFE, 10325476, C3D2E1F0)
//   20 steps r = 0..19:
//     t = rotl(a, 5) + ((b & c) | (~b & d)) + e + 5A827999 + W[r mod 5]
//     e = d; d = c; c = rotl(b, 30); b = a; a = t
//   out W0..W4 = W0 + a, W1 + b, W2 + c, W3 + d, W4 + e
// (all additions modulo 2^32), written back little-endian.
void CptKeyMix(uint8_t key[kCptKeyDeriveBytes]);

// ---------------------------------------------------------------------------
// Big numbers: unsigned integers as u32 words, least significant first. A
// number is normalised when its top word is not 0; zero has no words.
//
// Storage is either owned (grown as needed, wiped when freed or moved) or
// lent by the caller (a fixed buffer, typically on the stack, that is never
// freed and never grown: needing more words than it holds is a failed
// assertion). Every result is the object passed first; unless a function
// says otherwise it may be the same object as an operand.
// ---------------------------------------------------------------------------
struct BigNum {
    uint32_t *words;
    uint32_t count;
    uint32_t capacity;
    bool lent;
};

void BigNumInit(BigNum *n);
void BigNumInitU32(BigNum *n, uint32_t value);
// Little-endian bytes; a length that is not a multiple of 4 is padded with
// zero bytes at the top. The result is normalised.
void BigNumInitBytes(BigNum *n, uint32_t bytes, const void *data);
// Lends capacity words of storage to an empty number.
void BigNumInitLent(BigNum *n, uint32_t *storage, uint32_t capacity);
// Wipes and releases owned storage; the number becomes zero.
void BigNumFree(BigNum *n);

void BigNumSetU32(BigNum *n, uint32_t value);
// REQUIRES: data non-null when bytes > 0.
void BigNumSetBytes(BigNum *n, uint32_t bytes, const void *data);
// The words as little-endian bytes: 4 x count bytes (leading zero bytes of
// the top word are kept).
const void *BigNumGetBytes(const BigNum &n, uint32_t *bytes);
void BigNumCopy(BigNum *n, const BigNum &source);
// Sets the word count (REQUIRES: count <= the current count) and drops
// leading zero words.
void BigNumTrim(BigNum *n, uint32_t count);

// -1, 0 or 1. REQUIRES: both normalised.
int BigNumCompare(const BigNum &a, const BigNum &b);
void BigNumMul(BigNum *r, const BigNum &a, const BigNum &b);
void BigNumSquare(BigNum *r, const BigNum &a);
// REQUIRES: shift <= 31.
void BigNumShiftLeft(BigNum *r, const BigNum &a, uint32_t shift);
void BigNumShiftRight(BigNum *r, const BigNum &a, uint32_t shift);
// The number whose bits first .. first + count - 1 are 1, all others 0.
void BigNumSetBitRange(BigNum *r, uint32_t first, uint32_t count);
// remainder and quotient may each be null but are never the same object.
// REQUIRES: divisor non-zero and normalised, dividend normalised.
void BigNumDivMod(const BigNum &dividend, const BigNum &divisor, BigNum *remainder, BigNum *quotient);
void BigNumMod(BigNum *r, const BigNum &a, const BigNum &m);
// a mod m for a divisor whose top bit is already set. REQUIRES: r is not m.
void BigNumModNormalised(BigNum *r, const BigNum &a, const BigNum &m);
// base ^ exponent mod modulus for a secret exponent; the loop allocates
// nothing. With an odd modulus the time depends on the exponent's word count
// only, never on its bits (fixed windows over every word, every table entry
// read for each window); an even modulus takes a plain, variable-time path.
// REQUIRES: modulus non-zero.
void BigNumModExp(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus);
// The same result for a public exponent (a public key's): the time may
// depend on the exponent's bits (windows of zeros cost no product), but with
// an odd modulus never on the bits of a base below the modulus.
void BigNumModExpPublic(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus);
// The deterministic expansion of a seed into ceil(bits / 32) words (the top
// word masked to the remaining bits), normalised. Each seed word is a
// generator state: on its first use the program's expansion constant is
// XORed in; each output word takes the low 16 bits of two steps of
// next = (w x 48271 + w / 44488) mod 2^31. The seed then holds the states,
// rotated so that the next unused one comes first (an empty seed counts as
// one zero word). REQUIRES: r is not seed.
void BigNumRandomBits(BigNum *r, uint32_t bits, BigNum *seed);
inline constexpr uint32_t kBigNumExpansionConstant = 0x3C6EF372u;

// ---------------------------------------------------------------------------
// Login hashes. A login hash is 20 bytes of SHA-1 in the program's byte
// order; it stands for the password everywhere after it is typed. Callers
// wipe their copies when done.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kLoginHashBytes = 20;
inline constexpr uint32_t kLoginPasswordMaxUnits = 100;
inline constexpr uint32_t kLoginNameMaxUnits = 63;

// SHA-1 over the UTF-16LE units of the password (at most 100) followed by
// those of the account name (at most 63, A-Z lowered); no terminators.
void LoginHash(const char16_t *accountName, const char16_t *password, uint8_t out[kLoginHashBytes]);
// SHA-1 over {clientRandom, challenge, hash}, the words little-endian: the
// proof that answers the auth server's challenge.
void LoginHashChallenge(uint32_t clientRandom, uint32_t challenge, const uint8_t hash[kLoginHashBytes],
                        uint8_t out[kLoginHashBytes]);
// 1 when the text has more than 6 characters.
uint32_t LoginPasswordLongEnough(const char16_t *text);
// Widens the account's content masks (each {low, high}) when bit 30 of the
// first mask's high word is set.
void AccountContentExpand(uint32_t mask[2], uint32_t secondMask[2], uint32_t accountType);

// ---------------------------------------------------------------------------
// The random pool: 20 bytes, process-wide, that seed every key exchange,
// login random and OAEP seed. Each fill mixes in the buffer's own contents,
// the clocks, executive counters and 32 bytes from the kernel's generator.
// Safe from any thread (fills are serialised).
// ---------------------------------------------------------------------------
// bytes 0 does nothing.
void RandomPoolFill(uint32_t bytes, void *buffer);
void RandomPoolU32(uint32_t *out);

// ---------------------------------------------------------------------------
// Regions 0..6; -2 stands for the international region. Regions 0 to 4 are
// district group 0, region 5 group 6, region 6 group 7.
// ---------------------------------------------------------------------------
inline constexpr int32_t kRegionInternational = -2;

uint32_t RegionCompatible(int32_t region, int32_t otherRegion);
// The language numbers the region offers.
const uint32_t *RegionGetLanguages(int32_t region, uint32_t *count);
// language when region is 2 and offers it, else 0.
uint32_t RegionLanguageValid(int32_t region, uint32_t language);

// ---------------------------------------------------------------------------
// Credential encryption for store orders: RSAES-OAEP with SHA-1, MGF1-SHA-1
// and an empty label to the store's public key (exponent 65537), so that only
// the holder of the private key can read the card text and code.
//
// The key is a setting: LmgSetPublicKey replaces the built-in 2048-bit
// default (k = the modulus length, a whole number of 32-bit words whose top
// byte is not zero). Ciphertexts are always k bytes, most significant first,
// left-padded with zeros.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kLmgDefaultKeyBytes = 256;

// Little-endian modulus. False (key unchanged) for a modulus of fewer than
// 64 or more than 512 bytes, a length that is not a multiple of 4, an even
// modulus or a zero top byte.
bool LmgSetPublicKey(uint32_t modulusBytes, const void *modulus);
// Back to the built-in key.
void LmgResetPublicKey();
// The current key's k.
uint32_t LmgPublicKeyBytes();

// SHA-1 in the published byte order. REQUIRES: outBytes == 20.
void LmgSha1(const void *data, uint32_t bytes, uint8_t *out, uint32_t outBytes);
// XORs MGF1-SHA-1 (seed) into target.
void LmgMgf1(const void *seed, uint32_t seedBytes, void *target, uint32_t targetBytes);
// EME-OAEP encoding into em (k bytes) with a seed from the random pool.
// REQUIRES: messageBytes <= k - 42.
void LmgOaepEncode(uint32_t k, void *em, uint32_t messageBytes, const void *message);
// Encrypts message bytes; returns k. REQUIRES: messageBytes <= k - 42,
// outBytes >= k.
uint32_t LmgEncryptBytes(uint32_t outBytes, void *out, uint32_t messageBytes, const void *message);
// Encrypts "first:second" in UTF-8 written one UTF-16 unit at a time
// (StrToUtf8: each surrogate, paired or not, is its own 3-byte sequence, as
// the store server decodes it); returns the bytes written (k).
uint32_t LmgEncrypt(uint32_t outBytes, void *out, const char16_t *first, const char16_t *second);
