#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CryptTestUtil.h"
#include "Crypt/BigNumPriv.h"
#include "Crypt/CptApi.h"
#include "TestSupport/TestSupport.h"

namespace {

#include "BigNumVectors.inc"
#include "OwnFunctionVectors.inc"

// The settings of the power code to run a check under: the assembly
// products where the processor has them, and the portable ones.
std::vector<bool> PowerPaths() {
    if (BigNumAdxAvailable())
        return {true, false};
    return {false};
}

// Selects the assembly or the portable products for one scope.
class PowerPath {
public:
    explicit PowerPath(bool adx) : m_previous(BigNumUseAdx(adx)) {}
    ~PowerPath() { BigNumUseAdx(m_previous); }
    PowerPath(const PowerPath &) = delete;
    PowerPath &operator=(const PowerPath &) = delete;

private:
    bool m_previous;
};

}  // namespace

TEST(BigNum, BytesAreLittleEndianAndComeBackAsWholeWords) {
    const uint8_t in[3] = {1, 2, 3};
    BigNum n;
    BigNumInitBytes(&n, 3, in);
    ASSERT_EQ(n.count, 1u);
    EXPECT_EQ(n.words[0], 3u * 65536 + 2 * 256 + 1);
    uint32_t bytes;
    const void *out = BigNumGetBytes(n, &bytes);
    EXPECT_EQ(ToHex(out, bytes), "01020300");

    // Leading zero bytes are dropped with the zero words they fill.
    const uint8_t padded[9] = {7, 0, 0, 0, 0, 0, 0, 0, 0};
    BigNumSetBytes(&n, 9, padded);
    EXPECT_EQ(n.count, 1u);
    BigNumSetBytes(&n, 0, nullptr);
    EXPECT_EQ(n.count, 0u);
    BigNumSetU32(&n, 0);
    EXPECT_EQ(n.count, 0u);
    BigNumSetU32(&n, 9);
    EXPECT_EQ(HexOf(n), "9");
    BigNumFree(&n);
}

TEST(BigNum, ProductsAndSquaresMatchPythonAlsoInPlace) {
    for (const BigMulRow &row : kBigMulRows) {
        Big a(row.a), b(row.b), r;
        BigNumMul(&r.n, a, b);
        EXPECT_EQ(HexOf(r), row.product);
        BigNumSquare(&r.n, a);
        EXPECT_EQ(HexOf(r), row.square);

        Big inPlace(row.a);
        BigNumMul(&inPlace.n, inPlace, b);  // result = first factor
        EXPECT_EQ(HexOf(inPlace), row.product);
        Big second(row.b);
        BigNumMul(&second.n, a, second);  // result = second factor
        EXPECT_EQ(HexOf(second), row.product);
        Big sq(row.a);
        BigNumSquare(&sq.n, sq);
        EXPECT_EQ(HexOf(sq), row.square);
        Big same(row.a);
        BigNumMul(&same.n, same, same);
        EXPECT_EQ(HexOf(same), row.square);
    }
    Big zero, x("1234");
    Big r("ff");
    BigNumMul(&r.n, zero, x);
    EXPECT_EQ(HexOf(r), "0");
    BigNumSquare(&r.n, zero);
    EXPECT_EQ(HexOf(r), "0");
}

TEST(BigNum, DivisionMatchesPythonDivmod) {
    for (const BigDivRow &row : kBigDivRows) {
        Big x(row.dividend), y(row.divisor), q, r;
        BigNumDivMod(x, y, &r.n, &q.n);
        EXPECT_EQ(HexOf(q), row.quotient) << row.dividend << " / " << row.divisor;
        EXPECT_EQ(HexOf(r), row.remainder) << row.dividend << " / " << row.divisor;

        // Either output alone, and outputs that are the operands.
        Big onlyQ;
        BigNumDivMod(x, y, nullptr, &onlyQ.n);
        EXPECT_EQ(HexOf(onlyQ), row.quotient);
        Big x2(row.dividend), y2(row.divisor);
        BigNumDivMod(x2, y2, &x2.n, &y2.n);
        EXPECT_EQ(HexOf(x2), row.remainder);
        EXPECT_EQ(HexOf(y2), row.quotient);
        Big m(row.dividend);
        BigNumMod(&m.n, m, y);
        EXPECT_EQ(HexOf(m), row.remainder);
    }
}

TEST(BigNum, SmallDividendIsTheRemainderWithQuotientZero) {
    Big x("1234"), y("123456789abcdef01"), q("77"), r;
    BigNumDivMod(x, y, &r.n, &q.n);
    EXPECT_EQ(HexOf(r), "1234");
    EXPECT_EQ(HexOf(q), "0");
    Big zero;
    BigNumDivMod(zero, y, &r.n, &q.n);
    EXPECT_EQ(HexOf(r), "0");
    EXPECT_EQ(HexOf(q), "0");
}

TEST(BigNum, NormalisedModulusReducesWithoutShifting) {
    Big m("80000000000000000000000000000001");
    Big a("123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    Big expect;
    BigNumMod(&expect.n, a, m);
    Big r;
    BigNumModNormalised(&r.n, a, m);
    EXPECT_EQ(HexOf(r), HexOf(expect));
    BigNumModNormalised(&a.n, a, m);  // in place
    EXPECT_EQ(HexOf(a), HexOf(expect));
    Big notNormalised("7fffffff");
    EXPECT_ASSERTS(BigNumModNormalised(&r.n, a, notNormalised));
}

TEST(BigNum, ShiftsMatchPython) {
    for (const BigShiftRow &row : kBigShiftRows) {
        Big x(row.x), l, r;
        BigNumShiftLeft(&l.n, x, row.shift);
        BigNumShiftRight(&r.n, x, row.shift);
        EXPECT_EQ(HexOf(l), row.left) << row.x << " << " << row.shift;
        EXPECT_EQ(HexOf(r), row.right) << row.x << " >> " << row.shift;
        BigNumShiftLeft(&x.n, x, row.shift);
        EXPECT_EQ(HexOf(x), row.left);
        BigNumShiftRight(&x.n, x, row.shift);
        EXPECT_EQ(HexOf(x), row.x);
    }
    Big x("1");
    EXPECT_ASSERTS(BigNumShiftLeft(&x.n, x, 32));
    EXPECT_ASSERTS(BigNumShiftRight(&x.n, x, 32));
}

TEST(BigNum, ModularPowersMatchPythonPow) {
    for (bool adx : PowerPaths())
    for (const BigExpRow &row : kBigExpRows) {
        SCOPED_TRACE(adx ? "assembly products" : "portable products");
        PowerPath path(adx);
        Big base(row.base), e(row.exponent), m(row.modulus), r;
        BigNumModExp(&r.n, base, e, m);
        EXPECT_EQ(HexOf(r), row.result) << row.base << " ^ " << row.exponent << " mod " << row.modulus;
        BigNumModExpPublic(&r.n, base, e, m);
        EXPECT_EQ(HexOf(r), row.result);
        BigNumModExp(&base.n, base, e, m);  // result = base
        EXPECT_EQ(HexOf(base), row.result);
    }
}

// Secret and public exponents give the same powers at 512, 1024 and 2048
// bits, whichever operand the result overwrites.
TEST(BigNum, PowersAtKeySizesMatchPythonForSecretAndPublicExponents) {
    for (bool adx : PowerPaths())
    for (const BigExpRow &row : kBigPowRows) {
        SCOPED_TRACE(std::string(adx ? "assembly: " : "portable: ") + row.base + " ^ " + row.exponent + " mod " +
                     row.modulus);
        PowerPath path(adx);
        Big base(row.base), e(row.exponent), m(row.modulus), r;
        BigNumModExp(&r.n, base, e, m);
        EXPECT_EQ(HexOf(r), row.result);
        BigNumModExpPublic(&r.n, base, e, m);
        EXPECT_EQ(HexOf(r), row.result);
        BigNumModExp(&e.n, base, e, m);  // result = exponent
        EXPECT_EQ(HexOf(e), row.result);
        Big e2(row.exponent);
        BigNumModExpPublic(&m.n, base, e2, m);  // result = modulus
        EXPECT_EQ(HexOf(m), row.result);
    }
}

// 1,024-bit moduli have their own product code: random moduli of every
// shape that size meets (top limbs all ones, just above 2^1023, few bits in
// the top limb) against python's pow, on both product paths, with the
// result overwriting the base.
TEST(BigNum, PowersAt1024BitsMatchPythonOnRandomModuli) {
    for (bool adx : PowerPaths())
    for (const BigExpRow &row : kBigPow1024Rows) {
        SCOPED_TRACE(std::string(adx ? "assembly: " : "portable: ") + row.base + " ^ " + row.exponent + " mod " +
                     row.modulus);
        PowerPath path(adx);
        Big base(row.base), e(row.exponent), m(row.modulus), r;
        BigNumModExpPublic(&r.n, base, e, m);
        EXPECT_EQ(HexOf(r), row.result);
        BigNumModExp(&base.n, base, e, m);
        EXPECT_EQ(HexOf(base), row.result);
    }
}

namespace {

// base^e mod m by squaring and multiplying through the schoolbook product
// and division, bit by bit from the top: slow, and sharing no code with the
// Montgomery powers.
std::string SchoolbookPower(const BigNum &base, const BigNum &e, const BigNum &m) {
    Big acc("1"), b;
    BigNumMod(&acc.n, acc, m);
    BigNumMod(&b.n, base, m);
    for (uint32_t bit = e.count * 32; bit-- > 0;) {
        BigNumSquare(&acc.n, acc);
        BigNumMod(&acc.n, acc, m);
        if (e.words[bit / 32] >> (bit % 32) & 1) {
            BigNumMul(&acc.n, acc, b);
            BigNumMod(&acc.n, acc, m);
        }
    }
    return HexOf(acc);
}

std::string RandomHex(std::mt19937_64 &rng, uint32_t bits) {
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (uint32_t k = 0; k < bits / 4; ++k)
        hex += digits[rng() & 15];
    return hex;
}

}  // namespace

// Random and extreme operands at the sizes with their own product code (8,
// 16 and 32 limbs) and one without: moduli just below 2^bits (the running
// value's carries come closest to the top there) and just above 2^(bits-1),
// bases 0, 1 and m - 1, exponents all ones, with long zero runs, and 0 to 2.
TEST(BigNum, PowersMatchTheSchoolbookPowerOnBothProductPaths) {
    std::mt19937_64 rng(0x5EED2050);
    struct Shape {
        uint32_t bits, cases;
    } shapes[] = {{512, 24}, {1024, 3}, {2048, 1}, {384, 3}};
    for (const Shape &shape : shapes) {
        const uint32_t digits = shape.bits / 4;
        for (uint32_t k = 0; k < shape.cases; ++k) {
            std::string mHex = RandomHex(rng, shape.bits), baseHex = RandomHex(rng, shape.bits),
                        eHex = RandomHex(rng, shape.bits);
            mHex.back() = "13579bdf"[rng() & 7];  // odd: the Montgomery code
            switch (k % 6) {
            case 0:  // just below 2^bits, base m - 1 (= -1): the power is 1 or m - 1
                mHex = std::string(digits - 4, 'f') + mHex.substr(digits - 4);
                baseHex = mHex;
                baseHex.back() = static_cast<char>(baseHex.back() - 1);
                break;
            case 1:  // just above 2^(bits - 1), exponent all ones
                mHex = "8" + std::string(digits - 5, '0') + mHex.substr(digits - 4);
                eHex = std::string(digits, 'f');
                break;
            case 2:  // bases 0 and 1 too, and an exponent with a long zero run
                eHex = eHex.substr(0, 3) + std::string(digits - 6, '0') + eHex.substr(digits - 3);
                break;
            case 3:  // exponents 0, 1 and 2
                eHex = std::to_string(k / 6 % 3);
                [[fallthrough]];
            default:  // the top bit set
                if (mHex[0] < '8')
                    mHex[0] = "89abcdef"[mHex[0] - '0'];
                break;
            }
            Big m(mHex), e(eHex);
            for (const std::string &b : {baseHex, std::string("0"), std::string("1")}) {
                if (b.size() < 2 && k % 6 != 2)
                    continue;
                Big base(b);
                const std::string expect = SchoolbookPower(base, e, m);
                SCOPED_TRACE(b + " ^ " + eHex + " mod " + mHex);
                for (bool adx : PowerPaths()) {
                    PowerPath path(adx);
                    Big secret, pub;
                    BigNumModExp(&secret.n, base, e, m);
                    BigNumModExpPublic(&pub.n, base, e, m);
                    EXPECT_EQ(HexOf(secret), expect) << (adx ? "assembly" : "portable");
                    EXPECT_EQ(HexOf(pub), expect) << (adx ? "assembly" : "portable");
                }
            }
        }
    }
}

TEST(BigNum, SmallKnownResults) {
    // 2^64 mod (2^32 + 1) is 1.
    Big x("10000000000000000"), m("100000001"), r;
    BigNumMod(&r.n, x, m);
    EXPECT_EQ(HexOf(r), "1");
    // Exponent 0 gives 1 for any modulus above 1; exponent 4 (top window 0).
    Big base("3"), zero, four("4"), mod("65");
    BigNumModExp(&r.n, base, zero, mod);
    EXPECT_EQ(HexOf(r), "1");
    BigNumModExp(&r.n, base, four, mod);
    EXPECT_EQ(HexOf(r), "51");  // 81
}

TEST(BigNum, BitRangesAndComparison) {
    struct Row {
        uint32_t first, count;
        const char *hex;
    } rows[] = {
        {0, 0, "0"}, {0, 1, "1"}, {3, 5, "f8"}, {31, 2, "180000000"}, {32, 32, "ffffffff00000000"}, {5, 64, "1fffffffffffffffe0"},
    };
    for (const Row &row : rows) {
        Big r("abc");
        BigNumSetBitRange(&r.n, row.first, row.count);
        EXPECT_EQ(HexOf(r), row.hex) << row.first << "+" << row.count;
    }
    Big a("100000000"), b("ffffffff"), c("100000000"), z;
    EXPECT_EQ(BigNumCompare(a, b), 1);
    EXPECT_EQ(BigNumCompare(b, a), -1);
    EXPECT_EQ(BigNumCompare(a, c), 0);
    EXPECT_EQ(BigNumCompare(z, z), 0);
    EXPECT_EQ(BigNumCompare(z, b), -1);
}

TEST(BigNum, CopyAndTrim) {
    Big a("1122334455667788"), b;
    BigNumCopy(&b.n, a);
    EXPECT_EQ(HexOf(b), "1122334455667788");
    BigNumTrim(&b.n, 1);
    EXPECT_EQ(HexOf(b), "55667788");
    EXPECT_ASSERTS(BigNumTrim(&b.n, 2));
    Big withZero("100000000");
    BigNumTrim(&withZero.n, 1);  // the low word is 0: the number becomes zero
    EXPECT_EQ(withZero.n.count, 0u);
}

TEST(BigNum, SeedExpansionMatchesItsDefinitionAndRotatesTheSeed) {
    for (const ExpansionRow &row : kExpansionRows) {
        Big seed(row.seed), r;
        BigNumRandomBits(&r.n, row.bits, &seed.n);
        EXPECT_EQ(HexOf(r), row.result) << row.bits << " bits from " << row.seed;
        EXPECT_EQ(HexOf(seed), row.seedAfter);
        EXPECT_LE(r.n.count, (row.bits + 31) / 32);
    }
    // 512 bits from five words use each word three times and one of them a
    // fourth time (16 mod 5 = 1): the second state comes first afterwards.
    Big seed("0000000500000004000000030000000200000001"), r;
    BigNumRandomBits(&r.n, 512, &seed.n);
    EXPECT_LE(r.n.count, 16u);
    EXPECT_EQ(seed.n.count, 5u);
}

TEST(BigNum, LentStorageIsUsedButNeverGrownOrFreed) {
    uint32_t storage[4] = {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
    BigNum n;
    BigNumInitLent(&n, storage, 4);
    Big a("ffffffffffffffff");
    BigNumSquare(&n, a);  // exactly 4 words
    EXPECT_EQ(n.words, storage);
    EXPECT_EQ(HexOf(n), "fffffffffffffffe0000000000000001");
    Big big("1ffffffffffffffff");
    EXPECT_ASSERTS(BigNumSquare(&n, big));  // would need 6 words
    BigNumFree(&n);
    EXPECT_EQ(n.count, 0u);
    EXPECT_EQ(n.words, storage);  // not freed
}

TEST(BigNum, MisuseIsAFailedAssertion) {
    Big x("1234"), y("56"), zero, r;
    EXPECT_ASSERTS(BigNumDivMod(x, zero, &r.n, nullptr));
    EXPECT_ASSERTS(BigNumDivMod(x, y, &r.n, &r.n));
    EXPECT_ASSERTS(BigNumSetBytes(&r.n, 4, nullptr));
    EXPECT_ASSERTS(BigNumModExp(&r.n, x, y, zero));
    EXPECT_ASSERTS(BigNumModExpPublic(&r.n, x, y, zero));
    BigNum unnormalised = y.n;
    uint32_t words[2] = {5, 0};
    unnormalised.words = words;
    unnormalised.count = 2;
    EXPECT_ASSERTS(BigNumCompare(unnormalised, x));
    EXPECT_ASSERTS(BigNumDivMod(x, unnormalised, &r.n, nullptr));
}
