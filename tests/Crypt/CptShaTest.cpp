/*
 * Tests SHA-1 and SHA-256 by feeding the same messages in three ways: whole, one byte per update,
 * and as a list of uneven buffers. ForEachImplementation repeats a test body with the portable
 * code and, where the processor allows it, with the hardware instructions, by switching a setting
 * that outlives the test and must be put back. SHA-1 digests are compared after SwapWords, since
 * the tested code stores their words in the opposite byte order to the published form; SHA-256
 * digests are compared as they stand.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Crypt/CptApi.h"
#include "CryptTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {

#include "ShaVectors.inc"

// The expected digests in kShaRows belong to exactly these bytes, so a change to the formula needs
// new vectors. Length 3 gives 10, 141 and 16, the last being 272 modulo 256.
std::vector<uint8_t> Message(uint32_t length) {
    std::vector<uint8_t> m(length);
    for (uint32_t i = 0; i < length; ++i)
        m[i] = static_cast<uint8_t>(i * 131 + 7 + length);
    return m;
}

// Runs a test body once with the processor's SHA instructions (when present)
// and once with the portable code.
template <typename Body>
void ForEachImplementation(Body body) {
    // The call hands back the setting it replaces. Without the restore at the end, later tests
    // would run on whichever implementation was chosen last.
    bool previous = CptShaUseHardware(false);
    body("portable");
    if (CptShaHardwareAvailable()) {
        CptShaUseHardware(true);
        body("hardware");
    }
    CptShaUseHardware(previous);
}

std::vector<uint8_t> HashOne(uint32_t algorithm, const std::vector<uint8_t> &m) {
    // A digest has 20 bytes for SHA-1 and 32 for SHA-256; any algorithm other than kCptHashSha1
    // gets the larger buffer.
    std::vector<uint8_t> d(algorithm == kCptHashSha1 ? 20 : 32);
    CptHash(algorithm, d.data(), static_cast<uint32_t>(m.size()), m.data());
    return d;
}

// The message through the primitives, one byte per update.
std::vector<uint8_t> HashByteByByte(uint32_t algorithm, const std::vector<uint8_t> &m) {
    std::vector<uint8_t> d(algorithm == kCptHashSha1 ? 20 : 32);
    if (algorithm == kCptHashSha1) {
        CptSha1Context c;
        // The SHA-1 functions take the digest buffer at every step, so the same one must be passed
        // from Init through Final. SHA-256 takes it only in Final.
        CptSha1Init(&c, d.data());
        for (uint8_t b : m)
            CptSha1Update(&c, d.data(), 1, &b);
        CptSha1Final(&c, d.data());
    } else {
        CptSha256Context c;
        CptSha256Init(&c);
        for (uint8_t b : m)
            CptSha256Update(&c, 1, &b);
        CptSha256Final(&c, d.data());
    }
    return d;
}

// The message as uneven buffers (1, 2, 3, 5, 8, 13, 21, 34, 55, 89, ...)
// through CptHashMulti.
std::vector<uint8_t> HashPieces(uint32_t algorithm, const std::vector<uint8_t> &m) {
    std::vector<uint32_t> sizes;
    std::vector<const void *> buffers;
    uint32_t a = 1, b = 2, at = 0;
    while (at < m.size()) {
        // The last piece is cut to what remains: a 10-byte message becomes 1, 2, 3 and 4. In
        // longer messages the pieces straddle the 64-byte blocks; the first seven add up to 53, so
        // the eighth, of 34 bytes, crosses byte 64.
        uint32_t take = std::min<uint32_t>(a, static_cast<uint32_t>(m.size()) - at);
        sizes.push_back(take);
        // The pointers refer into m without copying, so m must stay unchanged until CptHashMulti
        // returns.
        buffers.push_back(m.data() + at);
        at += take;
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::vector<uint8_t> d(algorithm == kCptHashSha1 ? 20 : 32);
    // For an empty message the loop adds nothing, and the call receives a count of 0.
    CptHashMulti(algorithm, d.data(), static_cast<uint32_t>(sizes.size()), sizes.data(), buffers.data());
    return d;
}

}  // namespace

TEST(CptHash, FipsVectorsGiveThePublishedDigests) {
    // One million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    // The 56-byte message in the table leaves too little room for its padding and spills into a
    // second block.
    const std::string million(1000000, 'a');
    struct Row {
        std::string message;
        const char *sha1;
        const char *sha256;
    } rows[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    ForEachImplementation([&](const char *impl) {
        for (const Row &row : rows) {
            std::vector<uint8_t> m(row.message.begin(), row.message.end());
            // The program's SHA-1 stores each word least significant byte first.
            EXPECT_EQ(ToHex(HashOne(kCptHashSha1, m)), ToHex(SwapWords(FromHex(row.sha1))))
                << impl << " " << m.size();
            EXPECT_EQ(ToHex(HashOne(kCptHashSha256, m)), row.sha256) << impl << " " << m.size();
        }
    });
}

TEST(CptHash, Sha1OfTheEmptyMessageStartsEeA339Da) {
    uint8_t d[20];
    // A null pointer is accepted here because the length is 0; with length 3 it is a failed
    // assertion, as the misuse test shows.
    CptHash(kCptHashSha1, d, 0, nullptr);
    EXPECT_EQ(ToHex(d, 20), "eea339da0d4b6b5eefbf5532901860950907d8af");
}

TEST(CptHash, MatchesHashlibWhetherFedWholeByteByByteOrInPieces) {
    ForEachImplementation([](const char *impl) {
        for (const ShaRow &row : kShaRows) {
            std::vector<uint8_t> m = Message(row.length);
            // SwapWords reverses the bytes within each four-byte word: a9993e36 becomes 363e99a9.
            const std::string sha1 = ToHex(SwapWords(FromHex(row.sha1)));
            // The three helpers share one signature, so the list holds plain function pointers;
            // another way of feeding the message can be added by matching it.
            for (auto hash : {HashOne, HashByteByByte, HashPieces}) {
                EXPECT_EQ(ToHex(hash(kCptHashSha1, m)), sha1) << impl << " length " << row.length;
                EXPECT_EQ(ToHex(hash(kCptHashSha256, m)), row.sha256) << impl << " length " << row.length;
            }
        }
    });
}

TEST(CptHash, AbcAsThreeBuffersOrSplitUpdatesEqualsOneBuffer) {
    uint8_t whole[20], multi[20], split[20];
    CptHash(kCptHashSha1, whole, 3, "abc");
    const uint32_t sizes[3] = {1, 1, 1};
    const void *buffers[3] = {"a", "b", "c"};
    CptHashMulti(kCptHashSha1, multi, 3, sizes, buffers);
    CptSha1Context c;
    CptSha1Init(&c, split);
    // The split leaves one byte waiting in the context, and the next update must append to it
    // instead of starting a new block.
    CptSha1Update(&c, split, 1, "a");
    CptSha1Update(&c, split, 2, "bc");
    CptSha1Final(&c, split);
    EXPECT_EQ(ToHex(multi, 20), ToHex(whole, 20));
    EXPECT_EQ(ToHex(split, 20), ToHex(whole, 20));
}

TEST(CptHash, MisuseIsAFailedAssertion) {
    uint8_t d[32];
    EXPECT_ASSERTS(CptHash(2, d, 3, "abc"));
    EXPECT_ASSERTS(CptHash(kCptHashSha1, nullptr, 3, "abc"));
    EXPECT_ASSERTS(CptHash(kCptHashSha256, d, 3, nullptr));
    CptSha1Context c;
    EXPECT_ASSERTS(CptSha1Init(nullptr, d));
    EXPECT_ASSERTS(CptSha1Init(&c, nullptr));
    // A valid Init comes first, so that the two calls after it can be refused only for their null
    // argument.
    CptSha1Init(&c, d);
    EXPECT_ASSERTS(CptSha1Update(&c, d, 1, nullptr));
    EXPECT_ASSERTS(CptSha1Final(&c, nullptr));
}
