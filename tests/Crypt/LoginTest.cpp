/*
 * Compares the login hash, its challenge proof, the password length rule, the account mask
 * expansion and the region tables with stored or listed results. Login takes two steps: LoginHash
 * turns name and password into 20 bytes, which LoginHashChallenge combines with the client's
 * random value and the challenge into the proof. The random pool has no fixed output to expect, so
 * its tests look for repeated or unchanged buffers instead, also with several threads filling at
 * once.
 */
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CryptTestUtil.h"
#include "Crypt/CptApi.h"
#include "TestSupport/TestSupport.h"

namespace {

#include "LoginVectors.inc"

}  // namespace

TEST(LoginHash, MatchesHashlibOverPasswordThenLoweredName) {
    for (const LoginRow &row : kLoginRows) {
        uint8_t out[kLoginHashBytes];
        LoginHash(row.name, row.password, out);
        EXPECT_EQ(ToHex(out, sizeof out), row.hash);
    }
}

TEST(LoginHash, CapitalsInTheNameAndPasswordUnitsPast100DoNotCount) {
    uint8_t a[20], b[20];
    LoginHash(u"ALICE Smith", u"pw", a);
    LoginHash(u"alice smith", u"pw", b);
    EXPECT_EQ(ToHex(a, 20), ToHex(b, 20));
    // Both passwords share their first 100 units; the 20 further ones must not change the hash.
    std::u16string longPw(100, u'x');
    LoginHash(u"n", (longPw + u"yyyyyyyyyyyyyyyyyyyy").c_str(), a);
    LoginHash(u"n", longPw.c_str(), b);
    EXPECT_EQ(ToHex(a, 20), ToHex(b, 20));
    // The password is case-sensitive.
    LoginHash(u"n", u"PW", a);
    LoginHash(u"n", u"pw", b);
    EXPECT_NE(ToHex(a, 20), ToHex(b, 20));
}

TEST(LoginHash, ChallengeProofIsSha1OfRandomChallengeAndHash) {
    // The proof rows all belong to this name and password, so changing either here breaks them.
    uint8_t hash[20];
    LoginHash(u"alice", u"secret", hash);
    for (const ProofRow &row : kProofRows) {
        uint8_t proof[20];
        LoginHashChallenge(row.clientRandom, row.challenge, hash, proof);
        EXPECT_EQ(ToHex(proof, 20), row.proof);
    }
}

TEST(LoginHash, PasswordMustHaveMoreThanSixCharacters) {
    EXPECT_EQ(LoginPasswordLongEnough(u""), 0u);
    // Six is still too short; seven is the first length accepted.
    EXPECT_EQ(LoginPasswordLongEnough(u"123456"), 0u);
    EXPECT_EQ(LoginPasswordLongEnough(u"1234567"), 1u);
    EXPECT_EQ(LoginPasswordLongEnough(u"a much longer password"), 1u);
}

TEST(AccountContent, ExpandsOnlyWithBit30OfTheHighWord) {
    struct Row {
        // With bit 30 set, types 10 and 12 gain 0x2D in the low word, 0x100 to 0x12D. Types 3 and
        // 11 gain 0x3F there, and 0x20000 and 1 in second: {5, 6} becomes {0x20005, 7}.
        uint32_t mask[2], second[2], type;
        uint32_t maskAfter[2], secondAfter[2];
    } rows[] = {
        {{0x100, 0}, {5, 6}, 0, {0x100, 0}, {5, 6}},                             // bit 30 clear
        {{0x100, 1u << 30}, {5, 6}, 10, {0x12D, 1u << 30}, {5, 6}},              // type 10
        {{0x100, 1u << 30}, {5, 6}, 12, {0x12D, 1u << 30}, {5, 6}},              // type 12
        {{0x100, 1u << 30}, {5, 6}, 3, {0x13F, 1u << 30}, {0x20005, 7}},         // others
        {{0xFF00, (1u << 30) | 1}, {0, 0}, 11, {0xFF3F, (1u << 30) | 1}, {0x20000, 1}},
    };
    for (Row &row : rows) {
        AccountContentExpand(row.mask, row.second, row.type);
        EXPECT_EQ(row.mask[0], row.maskAfter[0]) << row.type;
        EXPECT_EQ(row.mask[1], row.maskAfter[1]) << row.type;
        EXPECT_EQ(row.second[0], row.secondAfter[0]) << row.type;
        EXPECT_EQ(row.second[1], row.secondAfter[1]) << row.type;
    }
}

TEST(RandomPool, FillsDifferFromCallToCallAndFromTheInput) {
    std::set<std::string> seen;
    for (int n = 0; n < 50; ++n) {
        uint8_t b[20] = {};
        RandomPoolFill(sizeof b, b);
        seen.insert(ToHex(b, sizeof b));
    }
    EXPECT_EQ(seen.size(), 50u);
    std::set<uint32_t> words;
    for (int n = 0; n < 50; ++n) {
        uint32_t w = 0;
        RandomPoolU32(&w);
        words.insert(w);
    }
    // Two equal 32-bit values can turn up by chance, about 1 in 3.5 million for 50 even draws, so
    // one repeat is let through.
    EXPECT_GE(words.size(), 49u);
}

TEST(RandomPool, LongBufferReceivesTheDigestRepeated) {
    // Intended: a buffer longer than 20 bytes is XORed with one
    // 20-byte digest over and over (callers ask for at most 20 bytes).
    uint8_t b[60] = {};
    RandomPoolFill(sizeof b, b);
    // The buffer starts as zeros, so the XOR leaves the bare digest in each 20-byte part.
    EXPECT_EQ(memcmp(b, b + 20, 20), 0);
    EXPECT_EQ(memcmp(b, b + 40, 20), 0);
    // An untouched buffer would pass both comparisons above; this rules it out.
    uint8_t zero[20] = {};
    EXPECT_NE(memcmp(b, zero, 20), 0);
}

TEST(RandomPool, ZeroBytesLeavesTheBufferAloneAndFillsFromManyThreadsAreSafe) {
    uint8_t b = 0x42;
    RandomPoolFill(0, &b);
    EXPECT_EQ(b, 0x42);
    std::vector<std::thread> threads;
    // Sized up front: each thread writes only its own 200 slots from t * 200 on, so the strings
    // need no lock.
    std::vector<std::string> out(4 * 200);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &out] {
            for (int n = 0; n < 200; ++n) {
                uint8_t s[20] = {};
                RandomPoolFill(sizeof s, s);
                out[t * 200 + n] = ToHex(s, sizeof s);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), out.size());
}

TEST(Region, CompatibilityFollowsTheDistrictGroups) {
    struct Row {
        // The relation does not carry over from pair to pair: -2 goes with 4 but not with 0, 5 or
        // 6.
        int32_t region, other;
        uint32_t result;
    } rows[] = {
        {3, 4, 1}, {3, 5, 0}, {5, -2, 0}, {4, -2, 1}, {7, 0, 0}, {0, 0, 1}, {5, 5, 1}, {6, 6, 1},
        {5, 6, 0}, {0, 7, 0}, {-2, 0, 0}, {-1, -2, 0}, {6, -2, 0}, {0, -3, 0}, {2, 0, 1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RegionCompatible(row.region, row.other), row.result) << row.region << ", " << row.other;
}

TEST(Region, LanguagesOfferedByEachRegion) {
    uint32_t count = 0;
    const uint32_t *list = RegionGetLanguages(2, &count);
    EXPECT_EQ(std::vector<uint32_t>(list, list + count), (std::vector<uint32_t>{0, 2, 3, 4, 5, 9, 10}));
    for (int32_t region : {0, 1, 3, 6, -2, 99}) {
        list = RegionGetLanguages(region, &count);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(list[0], 0u);
    }
    // Gives back the language when the region offers it, else 0. As 0 is itself on the lists, a
    // result of 0 does not tell a refusal from language 0.
    EXPECT_EQ(RegionLanguageValid(2, 9), 9u);
    EXPECT_EQ(RegionLanguageValid(2, 10), 10u);
    EXPECT_EQ(RegionLanguageValid(2, 8), 0u);
    EXPECT_EQ(RegionLanguageValid(1, 9), 0u);
}
