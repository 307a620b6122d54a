/*
 * Tests the RC4 key objects and the derivation of key bytes from longer or shorter material. Keys
 * are reached through handles: CptKeyCreate makes one, CptKeyCrypt advances its stream, and
 * HandleClose ends the handle, so a test that needs the stream from its start creates a new key.
 * The cipher is also driven directly through CptRc4State, where the counters can be inspected.
 * Expected values come from the included vector tables or are worked out in the test itself.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "CryptTestUtil.h"
#include "Crypt/CptApi.h"
#include "TestSupport/TestSupport.h"

namespace {

#include "OwnFunctionVectors.inc"
#include "Rc4Vectors.inc"

// Key-stream bytes [0, length) of a fresh key object.
std::vector<uint8_t> KeyStream(const std::vector<uint8_t> &key, uint32_t length) {
    // RC4 combines its stream with the input by exclusive or, so enciphering zeros gives the bare
    // key stream. The output starts as 0xCC so that bytes left unwritten do not pass for zeros.
    HCryptKey k = CptKeyCreate(kCptKeyRc4, static_cast<uint32_t>(key.size()), key.data());
    std::vector<uint8_t> zeros(length, 0), out(length, 0xCC);
    CptKeyCrypt(k, out.data(), length, zeros.data());
    HandleClose(HandleOf(k));
    return out;
}

}  // namespace

TEST(CptKey, Rfc6229KeyStreamsFor5_16And32ByteKeys) {
    // One stream per key, long enough for the furthest offset.
    for (const Rc4Row &row : kRc4Rows) {
        std::vector<uint8_t> key = FromHex(row.key);
        // The stream is produced from byte 0 for each row, because RC4 cannot jump to an offset;
        // the 16 bytes compared are the last ones produced.
        std::vector<uint8_t> stream = KeyStream(key, row.offset + 16);
        EXPECT_EQ(ToHex(stream.data() + row.offset, 16), row.stream) << row.key << " at " << row.offset;
    }
}

TEST(CptKey, Rfc6229KeyStreamsHoldWhenCutIntoCallsOfEveryLengthUpToSeventeen) {
    // The loop takes eight bytes at a time and the rest one by one: calls of
    // 1 to 17 bytes, in place and out of place, put every cut at every
    // position of the eight-byte steps.
    for (const Rc4Row &row : kRc4Rows) {
        const std::vector<uint8_t> key = FromHex(row.key);
        const uint32_t length = row.offset + 16;
        CptRc4State s;
        CptRc4Init(&s, static_cast<uint32_t>(key.size()), key.data());
        std::vector<uint8_t> stream(length, 0);
        std::vector<uint8_t> zeros(17, 0);
        uint32_t at = 0;
        // The cut runs 1, 2, ... 17 and then 1 again, since 17 % 17 + 1 is 1. The final part is
        // shortened to what is left.
        for (uint32_t cut = 1; at < length; cut = cut % 17 + 1) {
            const uint32_t part = std::min(cut, length - at);
            // Odd cuts work in place on the zero-filled output, even cuts read from the separate
            // zeros buffer. That buffer holds 17 bytes, the longest cut, and must grow if the cuts
            // do.
            if (cut % 2)
                CptRc4Crypt(&s, part, stream.data() + at, stream.data() + at);
            else
                CptRc4Crypt(&s, part, zeros.data(), stream.data() + at);
            at += part;
        }
        EXPECT_EQ(ToHex(stream.data() + row.offset, 16), row.stream) << row.key << " at " << row.offset;
        // The counter i moves one step per byte and wraps at 256: after 4112 bytes it stands at
        // 16.
        EXPECT_EQ(s.i, length % 256) << row.key;
    }
}

TEST(CptKey, StreamContinuesAcrossCallsAndDecipheringRestoresTheText) {
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    const char text[] = "ten bytes!";
    uint8_t once[10], twice[10];
    HCryptKey a = CptKeyCreate(kCptKeyRc4, 5, key);
    CptKeyCrypt(a, once, 10, text);
    HandleClose(HandleOf(a));
    HCryptKey b = CptKeyCreate(kCptKeyRc4, 5, key);
    CptKeyCrypt(b, twice, 5, text);
    // A second handle reaches the same key; the key outlives the first.
    HCryptKey b2 = CptKeyKind::Duplicate(b);
    HandleClose(HandleOf(b));
    // The second handle must go on at stream byte 5; starting again from byte 0 would make the
    // last five bytes differ from the single call.
    CptKeyCrypt(b2, twice + 5, 5, text + 5);
    HandleClose(HandleOf(b2));
    EXPECT_EQ(ToHex(twice, 10), ToHex(once, 10));
    EXPECT_NE(memcmp(once, text, 10), 0);

    // In place, with a fresh key of the same bytes.
    HCryptKey c = CptKeyCreate(kCptKeyRc4, 5, key);
    // Applying the same stream twice restores the text, but only from the same position. Key a had
    // already moved on by ten bytes, hence a new key.
    CptKeyCrypt(c, once, 10, once);
    HandleClose(HandleOf(c));
    EXPECT_EQ(memcmp(once, text, 10), 0);
}

TEST(CptKey, HandlesAreCheckedForKindAndLife) {
    const uint8_t key[4] = {1, 2, 3, 4};
    uint8_t out[4];
    HCryptKey k = CptKeyCreate(kCptKeyRc4, 4, key);
    EXPECT_STREQ(HandleGetRecord(HandleOf(k))->typeName, "HCryptKey");
    HandleClose(HandleOf(k));
    EXPECT_ASSERTS(CptKeyCrypt(k, out, 4, key));  // closed

    struct Other : CHandleObject {};
    HHandle other = HandleCreate(new Other, "HOther", HandleKey("file"), nullptr, nullptr);
    // This handle is still open, so its kind is the only reason to refuse it.
    EXPECT_ASSERTS(CptKeyCrypt(HandleAs<HCryptKey>(other), out, 4, key));  // another kind
    HandleClose(other);
    EXPECT_ASSERTS(CptKeyCrypt(nullptr, out, 4, key));
}

TEST(CptKey, OneByteKeyActsAsThatByteRepeated) {
    const uint8_t one[1] = {0x5A};
    std::vector<uint8_t> many(256, 0x5A);
    // The key schedule takes key bytes modulo the key length, so a one-byte key supplies 0x5A at
    // all 256 steps, just as the 256-byte key does.
    EXPECT_EQ(ToHex(KeyStream({0x5A}, 64)), ToHex(KeyStream(many, 64)));
    CptRc4State s;
    CptRc4Init(&s, 1, one);
    // Setting up the key must leave both counters at zero, because the stream starts from there.
    EXPECT_EQ(s.i, 0u);
    EXPECT_EQ(s.j, 0u);
}

TEST(CptKey, DerivationMatchesTheDocumentedFoldAndMix) {
    for (const DeriveRow &row : kDeriveRows) {
        std::vector<uint8_t> material = FromHex(row.material);
        uint8_t key[kCptKeyDeriveBytes];
        CptKeyDerive(kCptKeyRc4, static_cast<uint32_t>(material.size()), material.data(), key);
        EXPECT_EQ(ToHex(key, sizeof key), row.key) << material.size() << " bytes";
    }
}

TEST(CptKey, ByteArrayFormsResizeTheirOutput) {
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    const char text[] = "ten bytes!";
    uint8_t plain[10];
    HCryptKey a = CptKeyCreate(kCptKeyRc4, 5, key);
    CptKeyCrypt(a, plain, 10, text);
    HandleClose(HandleOf(a));

    CArray<uint8_t> out{};
    // The array must end up with exactly the output length: it grows from 3 to 10 here and is
    // resized again for the derived key below, with the result written from its first byte.
    ArrayResize(&out, 3, 3);  // too small and holding stale bytes
    HCryptKey b = CptKeyCreate(kCptKeyRc4, 5, key);
    CptKeyCrypt(b, &out, 10, text);
    HandleClose(HandleOf(b));
    ASSERT_EQ(ArrayGetCount(&out), 10u);
    EXPECT_EQ(ToHex(out.data, 10), ToHex(plain, 10));

    const DeriveRow &row = kDeriveRows[0];
    std::vector<uint8_t> material = FromHex(row.material);
    CptKeyDerive(kCptKeyRc4, static_cast<uint32_t>(material.size()), material.data(), &out);
    ASSERT_EQ(ArrayGetCount(&out), kCptKeyDeriveBytes);
    EXPECT_EQ(ToHex(out.data, kCptKeyDeriveBytes), row.key);
    ArrayDestroy(&out);
}

TEST(CptKey, DerivationRepeatsShortMaterialAndFoldsLongMaterial) {
    uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    uint8_t repeated[20];
    // Material shorter than 20 bytes is repeated from its start: byte 7 is 1 again and byte 19 is
    // seven[5], which is 6. CptKeyMix then works on the 20 bytes in place.
    for (int n = 0; n < 20; ++n)
        repeated[n] = seven[n % 7];
    CptKeyMix(repeated);
    uint8_t derived[20];
    CptKeyDerive(kCptKeyRc4, 7, seven, derived);
    EXPECT_EQ(ToHex(derived, 20), ToHex(repeated, 20));

    uint8_t long45[45];
    for (int n = 0; n < 45; ++n)
        long45[n] = static_cast<uint8_t>(n * 37 + 1);
    uint8_t folded[20];
    // The 45 bytes fold as 20 + 20 + 5, so only the first five results have a third source. Byte 0
    // is 1 ^ 229 ^ 201 = 45 before the mix.
    for (int n = 0; n < 20; ++n)
        folded[n] = long45[n] ^ long45[n + 20] ^ (n < 5 ? long45[n + 40] : 0);
    CptKeyMix(folded);
    CptKeyDerive(kCptKeyRc4, 45, long45, derived);
    EXPECT_EQ(ToHex(derived, 20), ToHex(folded, 20));
}

// Each call breaks a single precondition, the key kind, the length or the pointer, and keeps the
// others valid, so the assertion can be traced to that argument.
TEST(CptKey, MisuseIsAFailedAssertion) {
    const uint8_t key[4] = {1, 2, 3, 4};
    uint8_t out[20];
    EXPECT_ASSERTS(CptKeyCreate(1, 4, key));
    EXPECT_ASSERTS(CptKeyCreate(kCptKeyRc4, 0, key));
    EXPECT_ASSERTS(CptKeyCreate(kCptKeyRc4, 4, nullptr));
    EXPECT_ASSERTS(CptKeyDerive(3, 4, key, out));
    EXPECT_ASSERTS(CptKeyDerive(kCptKeyRc4, 0, key, out));
    EXPECT_ASSERTS(CptKeyDerive(kCptKeyRc4, 4, nullptr, out));
}
