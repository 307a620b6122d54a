/*
 * Checks RSA-OAEP encryption by undoing it: against published vectors, with a private-key
 * decryption built here from the program's own big number, MGF1 and SHA-1 routines, and with the
 * openssl program. The public key and the seed source are shared by the whole process, so tests
 * that change them put them back, mostly through KeyScope. A fixed seed makes ciphertexts
 * comparable byte for byte; with random seeds the tests decrypt, or compare two outputs. The key
 * setter takes the modulus least significant byte first, while padded blocks and ciphertexts are
 * big-endian.
 */
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "CryptTestUtil.h"
#include "Crypt/CptApi.h"
#include "Crypt/LmgPriv.h"
#include "TestSupport/TestSupport.h"

extern char **environ;

namespace {

#include "OaepVectors.inc"
#include "StoreTestKey.inc"

// Must be filled before FixedSeed runs; its size is also the length FixedSeed demands.
std::vector<uint8_t> g_seed;

// ASSERT_EQ returns from this function only: on a length mismatch the buffer stays unwritten and
// the calling test goes on, already marked as failed.
void FixedSeed(uint32_t bytes, void *buffer) {
    ASSERT_EQ(bytes, g_seed.size());
    memcpy(buffer, g_seed.data(), bytes);
}

std::vector<uint8_t> LittleEndian(const std::string &hexBigEndian) {
    std::vector<uint8_t> be = FromHex(hexBigEndian);
    return std::vector<uint8_t>(be.rbegin(), be.rend());
}

// Sets a public key for one scope and restores the built-in key after it;
// also restores the seed source.
class KeyScope {
public:
    explicit KeyScope(const std::string &modulusHex) {
        std::vector<uint8_t> le = LittleEndian(modulusHex);
        // ASSERT_TRUE cannot be used in a constructor, so a refused key is recorded as a failure
        // and the test still runs on.
        EXPECT_TRUE(LmgSetPublicKey(static_cast<uint32_t>(le.size()), le.data()));
    }
    ~KeyScope() {
        LmgResetPublicKey();
        LmgSetSeedSourceForTest(nullptr);
    }
};

// RSA with the test key's private exponent, then EME-OAEP decoding (RFC 8017
// 7.1.2). Returns false on any decoding error.
bool DecryptWithTestKey(const std::vector<uint8_t> &ciphertext, std::vector<uint8_t> *message) {
    const uint32_t k = static_cast<uint32_t>(ciphertext.size());
    Big c(ToHex(ciphertext)), d(kStoreTestPrivateExponent), n(kStoreTestModulus), m;
    BigNumModExp(&m.n, c, d, n);
    uint32_t bytes;
    const auto *le = static_cast<const uint8_t *>(BigNumGetBytes(m, &bytes));
    if (bytes > k)
        return false;
    std::vector<uint8_t> em(k, 0);
    // Right-aligns the number as big-endian: with k = 256 and 255 bytes, le[254] lands in em[1]
    // and em[0] keeps its zero.
    for (uint32_t i = 0; i < bytes; ++i)
        em[k - 1 - i] = le[i];
    // The block is one zero byte, a 20-byte masked seed and k - 21 bytes of masked data, 235 for k
    // = 256.
    uint8_t *seed = em.data() + 1, *db = em.data() + 21;
    // LmgMgf1 XORs a mask made from its first argument into its third. Encoding masks the seed
    // last, from the masked data, so the seed is unmasked first; the data then needs the clear
    // seed.
    LmgMgf1(db, k - 21, seed, 20);
    LmgMgf1(seed, 20, db, k - 21);
    uint8_t lHash[20];
    LmgSha1(nullptr, 0, lHash, 20);
    if (em[0] != 0 || memcmp(db, lHash, 20) != 0)
        return false;
    // After the hash come zeros, a 1 and the message: with k = 256 and 20 message bytes, the 1 is
    // at index 214.
    uint32_t at = 20;
    while (at < k - 21 && db[at] == 0)
        ++at;
    // The bound is tested first, so db[at] is not read past the end when no 1 follows the zeros.
    if (at == k - 21 || db[at] != 1)
        return false;
    message->assign(db + at + 1, db + (k - 21));
    return true;
}

std::vector<uint8_t> Bytes(const char *text) {
    return std::vector<uint8_t>(text, text + strlen(text));
}

// Runs a program with arguments; its exit status, or -1 when it cannot run.
int RunProgram(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The array borrows the strings of args and must end in a null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A program killed by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(LmgEncrypt, PublishedOaepExamplesGiveTheirExactCiphertexts) {
    for (const OaepRow &row : kOaepRows) {
        KeyScope key(row.modulus);
        g_seed = FromHex(row.seed);
        // Set again for each row, because the previous row's KeyScope cleared it.
        LmgSetSeedSourceForTest(FixedSeed);
        std::vector<uint8_t> message = FromHex(row.message);
        const uint32_t k = static_cast<uint32_t>(strlen(row.modulus) / 2);
        EXPECT_EQ(LmgPublicKeyBytes(), k);
        // Eight bytes more than the block, so the result must be k and not the buffer size, and a
        // write just past k shows.
        std::vector<uint8_t> out(k + 8, 0xEE);
        EXPECT_EQ(LmgEncryptBytes(static_cast<uint32_t>(out.size()), out.data(),
                                  static_cast<uint32_t>(message.size()), message.data()),
                  k);
        EXPECT_EQ(ToHex(out.data(), k), row.ciphertext) << k * 8 << "-bit key, message " << row.message;
        EXPECT_EQ(out[k], 0xEE);  // nothing past k
    }
}

TEST(LmgEncrypt, CardTextAndCodeComeBackWithThePrivateKey) {
    KeyScope key(kStoreTestModulus);
    struct Row {
        const char16_t *card;
        const char16_t *code;
        // The expected text is card, colon, code. A literal is split after a hex escape where the
        // next digit would otherwise be read as part of it.
        const char *utf8;
    } rows[] = {
        {u"4111111111111111", u"123", "4111111111111111:123"},
        {u"", u"", ":"},
        {u"Gift card", u"\u00e9\u20ac7", "Gift card:\xc3\xa9\xe2\x82\xac" "7"},
        // Each UTF-16 unit is converted on its own, as the store server
        // decodes it: a surrogate, paired or lone, is a 3-byte sequence.
        {u"\xD83D\xDE00", u"1", "\xed\xa0\xbd\xed\xb8\x80:1"},
        {u"\xD83D", u"", "\xed\xa0\xbd:"},
        {u"\U0001F600x", u"\xD800" u"1\xDC00", "\xed\xa0\xbd\xed\xb8\x80x:\xed\xa0\x80" "1\xed\xb0\x80"},
    };
    for (const Row &row : rows) {
        uint8_t out[256];
        ASSERT_EQ(LmgEncrypt(sizeof out, out, row.card, row.code), 256u);
        std::vector<uint8_t> message;
        ASSERT_TRUE(DecryptWithTestKey(std::vector<uint8_t>(out, out + 256), &message));
        EXPECT_EQ(ToHex(message), ToHex(Bytes(row.utf8)));
    }
}

TEST(LmgEncrypt, OpensslDecryptsTheCardText) {
    KeyScope key(kStoreTestModulus);
    TempDir dir;
    const std::string pem = dir.Path() + "/key.pem", in = dir.Path() + "/ct.bin", out = dir.Path() + "/pt.bin";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it; the ciphertext file below relies on the same.
    std::ofstream(pem) << kStoreTestKeyPem;
    struct Row {
        const char16_t *card;
        const char16_t *code;
        const char *utf8;
    } rows[] = {
        {u"5500000000000004", u"999", "5500000000000004:999"},
        {u"Karte \u00fc", u"\u00df\u4e2d", "Karte \xc3\xbc:\xc3\x9f\xe4\xb8\xad"},
    };
    for (const Row &row : rows) {
        uint8_t ct[256];
        ASSERT_EQ(LmgEncrypt(sizeof ct, ct, row.card, row.code), 256u);
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(ct), sizeof ct);
        ASSERT_EQ(RunProgram({"openssl", "pkeyutl", "-decrypt", "-inkey", pem, "-pkeyopt", "rsa_padding_mode:oaep",
                       "-pkeyopt", "rsa_oaep_md:sha1", "-in", in, "-out", out}),
                  0)
            << "openssl must be installed (scripts/setup)";
        std::string text = ReadWholeFile(out);
        EXPECT_EQ(text, row.utf8);
    }
}

TEST(LmgEncrypt, EmptyMessageEncodesAsHashZerosAndOne) {
    g_seed.assign(20, 0x5C);
    LmgSetSeedSourceForTest(FixedSeed);
    uint8_t em[256];
    LmgOaepEncode(256, em, 0, nullptr);
    LmgSetSeedSourceForTest(nullptr);
    EXPECT_EQ(em[0], 0);
    uint8_t *seed = em + 1, *db = em + 21;
    LmgMgf1(db, 235, seed, 20);
    EXPECT_EQ(ToHex(seed, 20), ToHex(g_seed));
    LmgMgf1(seed, 20, db, 235);
    EXPECT_EQ(ToHex(db, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The 235 data bytes less the 20-byte hash and the final 1 leave 214 zeros.
    std::vector<uint8_t> zeros(214, 0);
    EXPECT_EQ(memcmp(db + 20, zeros.data(), 214), 0);
    EXPECT_EQ(db[234], 1);
}

TEST(LmgEncrypt, TwoEncryptionsOfOneMessageDiffer) {
    uint8_t a[256], b[256];
    EXPECT_EQ(LmgEncrypt(sizeof a, a, u"4111", u"1"), 256u);
    EXPECT_EQ(LmgEncrypt(sizeof b, b, u"4111", u"1"), 256u);
    EXPECT_NE(ToHex(a, 256), ToHex(b, 256));
}

TEST(LmgEncrypt, ShortCiphertextIsLeftPaddedToTheFullBlock) {
    // Choose c with a zero top word, make em = c^d mod N with the private
    // key, and encrypt em: the block must read back as c, zeros in front.
    const std::vector<uint8_t> modulus = LittleEndian(kStoreTestModulus);
    Big c("123456789abcdef"), d(kStoreTestPrivateExponent), n(kStoreTestModulus), m;
    BigNumModExp(&m.n, c, d, n);
    uint32_t bytes;
    const auto *le = static_cast<const uint8_t *>(BigNumGetBytes(m, &bytes));
    std::vector<uint8_t> em(256, 0);
    for (uint32_t i = 0; i < bytes; ++i)
        em[255 - i] = le[i];
    uint8_t out[256];
    memset(out, 0xEE, sizeof out);
    // Takes em big-endian but the modulus little-endian. The value fills 8 bytes, so 248 zero
    // bytes, 496 hex digits, come first.
    EXPECT_EQ(LmgRsaPublicBlock(256, em.data(), modulus.data(), out), 256u);
    EXPECT_EQ(ToHex(out, 256), std::string(512 - 16, '0') + "0123456789abcdef");
}

TEST(LmgEncrypt, LimitsAreFailedAssertions) {
    KeyScope key(kStoreTestModulus);
    // 214 is the longest message for a 256-byte key: 256 less two 20-byte hashes and 2 single
    // bytes.
    std::vector<uint8_t> message(214, 'x');
    uint8_t out[256];
    EXPECT_EQ(LmgEncryptBytes(256, out, 214, message.data()), 256u);
    message.push_back('x');
    EXPECT_ASSERTS(LmgEncryptBytes(256, out, 215, message.data()));
    EXPECT_ASSERTS(LmgEncrypt(255, out, u"4111", u"1"));
    std::u16string longCard(300, u'1');
    EXPECT_ASSERTS(LmgEncrypt(256, out, longCard.c_str(), u"1"));
    uint8_t digest[20];
    EXPECT_ASSERTS(LmgSha1("abc", 3, digest, 16));
    LmgSha1("abc", 3, digest, 20);
    EXPECT_EQ(ToHex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(LmgEncrypt, KeySettingAcceptsOnlyUsableModuli) {
    EXPECT_EQ(LmgPublicKeyBytes(), kLmgDefaultKeyBytes);
    std::vector<uint8_t> good = LittleEndian(kStoreTestModulus);
    std::vector<uint8_t> even = good;
    // Byte 0 is the least significant, so this clears the lowest bit of the modulus; index 255
    // below is its top byte.
    even[0] &= 0xFE;
    std::vector<uint8_t> zeroTop = good;
    zeroTop[255] = 0;
    EXPECT_FALSE(LmgSetPublicKey(256, even.data()));
    EXPECT_FALSE(LmgSetPublicKey(256, zeroTop.data()));
    EXPECT_FALSE(LmgSetPublicKey(255, good.data()));
    EXPECT_FALSE(LmgSetPublicKey(60, good.data()));
    EXPECT_FALSE(LmgSetPublicKey(256, nullptr));
    EXPECT_EQ(LmgPublicKeyBytes(), kLmgDefaultKeyBytes);
    // Odd and with a nonzero top byte, so neither of those rules is what refuses it.
    std::vector<uint8_t> big(516, 0xFF);
    EXPECT_FALSE(LmgSetPublicKey(516, big.data()));
}
