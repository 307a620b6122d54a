/*
 * Parses UTF-16 address text into an ExeNetAddr and checks the outcome three ways: as raw bytes,
 * through the port and address accessors, and by formatting it back to text. A table of accepted
 * and refused spellings pins down the grammar, and seeded random quads are compared with
 * inet_pton. The last tests cover the length limits and asserts of formatting, and the ordering
 * and equality of two records.
 */
#include <arpa/inet.h>
#include <cstring>
#include <random>
#include <string>

#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Widens char by char, which is right only for ASCII input such as the texts used here.
std::u16string U16(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

std::string AddrBytes(const ExeNetAddr &a) {
    std::string out;
    const auto *p = reinterpret_cast<const uint8_t *>(&a);
    // Room for a space, two hex digits and the terminator.
    char hex[4];
    for (size_t i = 0; i < sizeof a; ++i) {
        snprintf(hex, sizeof hex, i ? " %02X" : "%02X", p[i]);
        out += hex;
    }
    return out;
}

// Compares the whole record, so a single leftover byte in any field fails it.
bool AllZero(const ExeNetAddr &a) {
    static const ExeNetAddr zero{};
    return memcmp(&a, &zero, sizeof a) == 0;
}

TEST(ExeAddr, RecordIsByteExact) {
    ExeNetAddr a;
    // The port in the text wins over the default of 80. 6112 is 0x17E0, stored high byte first as
    // 17 E0.
    ASSERT_EQ(ExeAddrParse(&a, u"10.0.0.1:6112", 80), 1u);
    EXPECT_EQ(AddrBytes(a), "02 00 17 E0 0A 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ExeAddrGetPort(&a), 6112);
    uint8_t ip[4];
    // The value keeps the stored byte order, so copying it to bytes yields the first octet at
    // index 0.
    const uint32_t raw = ExeAddrGetIp(&a);
    memcpy(ip, &raw, 4);
    EXPECT_EQ(ip[0], 10);
    EXPECT_EQ(ip[3], 1);
    ExeAddrSetPort(0x1234, &a);
    EXPECT_EQ(AddrBytes(a).substr(0, 11), "02 00 12 34");
}

TEST(ExeAddr, ParseAcceptsTheDottedFormsAndRefusesTheRest) {
    const struct {
        const char *text;
        uint32_t defaultPort;
        const char *result;  // "a.b.c.d:port", or null when refused
    } kCases[] = {
        {"192.168.1.1:6112", 80, "192.168.1.1:6112"},
        {"192.168.1.1", 0, nullptr},  // no port at all
        {"1.2.3.4x", 80, nullptr},
        {"10.0.0.1 :99", 80, "10.0.0.1:80"},  // a space ends the address
        {"10.0.0.1\t:99", 80, "10.0.0.1:80"},
        {"256.1.1.1", 80, nullptr},
        {"1.2.3.256", 80, nullptr},
        {"0.0.0.0:80", 80, nullptr},
        {"0", 80, nullptr},
        {"10", 80, "10.0.0.0:80"},
        {"10.1", 80, "10.1.0.0:80"},
        {"10.1.2", 80, "10.1.2.0:80"},
        {" \t\r\n\v\f10.0.0.1", 80, "10.0.0.1:80"},
        {"0x0A.010.0.1", 80, "10.8.0.1:80"},  // base 0: hexadecimal and octal parts
        {"0xFF.0.0.1", 80, "255.0.0.1:80"},
        {"0x100.0.0.1", 80, nullptr},
        {"1.2.3.4.5", 80, nullptr},
        {"1.2.3.", 80, nullptr},
        {".1.2.3", 80, nullptr},
        {"1..2.3", 80, nullptr},
        {"", 80, nullptr},
        {"   ", 80, nullptr},
        {"+1.2.3.4", 80, nullptr},
        {"-1.2.3.4", 80, nullptr},
        {"host.example:80", 80, nullptr},
        {"1.2.3.4:0", 80, nullptr},
        {"1.2.3.4:", 80, nullptr},
        {"1.2.3.4:65535", 80, "1.2.3.4:65535"},
        {"1.2.3.4:65536", 80, nullptr},
        {"1.2.3.4:99999999999", 80, nullptr},
        {"1.2.3.4", 65535, "1.2.3.4:65535"},
        {"1.2.3.4", 65536, nullptr},
        {"1.2.3.4:0x1F90", 80, "1.2.3.4:8080"},
        {"1.2.3.4:80abc", 1, "1.2.3.4:80"},  // characters after the port are ignored
        {"1.2.3.4 trailing words", 7, "1.2.3.4:7"},
        {"99999999999.1.1.1", 80, nullptr},
    };
    for (const auto &c : kCases) {
        ExeNetAddr a;
        // Nonzero filler shows that the parser itself writes every byte, both the padding on
        // success and the cleared record on refusal.
        memset(&a, 0xAB, sizeof a);
        const uint32_t ok = ExeAddrParse(&a, U16(c.text).c_str(), c.defaultPort);
        if (!c.result) {
            EXPECT_EQ(ok, 0u) << c.text;
            EXPECT_TRUE(AllZero(a)) << c.text << " leaves " << AddrBytes(a);
            continue;
        }
        ASSERT_EQ(ok, 1u) << c.text;
        char16_t text[32];
        ExeAddrFormat(&a, text, 32, 1);
        EXPECT_EQ(std::u16string(text), U16(c.result)) << c.text;
        EXPECT_EQ(a.family, 2) << c.text;
        for (uint8_t z : a.zero)
            EXPECT_EQ(z, 0) << c.text;
    }
}

TEST(ExeAddr, DottedQuadsAgreeWithInetPton) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 5000; ++i) {
        unsigned o[4];
        for (unsigned &v : o)
            v = static_cast<unsigned>(random() % 256);
        // Decimal without leading zeros, so the parser's octal rule can't make the two disagree.
        const std::string text =
            std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." + std::to_string(o[3]);
        in_addr expected;
        ASSERT_EQ(inet_pton(AF_INET, text.c_str(), &expected), 1) << text;
        ExeNetAddr a;
        const uint32_t ok = ExeAddrParse(&a, U16(text).c_str(), 6112);
        if (expected.s_addr == 0) {
            EXPECT_EQ(ok, 0u);
            continue;
        }
        ASSERT_EQ(ok, 1u) << text;
        // Both sides are in network order, so no byte swap is needed.
        EXPECT_EQ(ExeAddrGetIp(&a), expected.s_addr) << text;
        EXPECT_EQ(ExeAddrGetPort(&a), 6112);
    }
}

TEST(ExeAddr, FormatStylesAndBounds) {
    ExeNetAddr a;
    ASSERT_EQ(ExeAddrParse(&a, u"10.0.0.1", 80), 1u);
    char16_t out[32];
    EXPECT_EQ(ExeAddrFormat(&a, out, 32, 1), 11u);
    EXPECT_EQ(std::u16string(out), u"10.0.0.1:80");
    EXPECT_EQ(ExeAddrFormat(&a, out, 32, 0), 8u);
    EXPECT_EQ(std::u16string(out), u"10.0.0.1");
    // The capacity of 6 includes the terminator, leaving five characters; the return value counts
    // only those.
    EXPECT_EQ(ExeAddrFormat(&a, out, 6, 1), 5u);  // cut and terminated
    EXPECT_EQ(std::u16string(out), u"10.0.");
    ExeAddrParse(&a, u"255.255.255.255:65535", 0);
    EXPECT_EQ(ExeAddrFormat(&a, out, 32, 1), 21u);
    EXPECT_EQ(std::u16string(out), u"255.255.255.255:65535");
    EXPECT_ASSERTS(ExeAddrFormat(&a, nullptr, 32, 0));
    EXPECT_ASSERTS(ExeAddrFormat(&a, out, 32, 2));
    EXPECT_ASSERTS(ExeAddrParse(nullptr, u"1.2.3.4", 80));
    EXPECT_ASSERTS(ExeAddrParse(&a, nullptr, 80));
}

TEST(ExeAddr, CompareIsAFixedOrderOfStoredFields) {
    ExeNetAddr a, b;
    // Same address: the difference of the port fields as stored (network
    // order read little-endian), not -1, 0 or 1.
    ExeAddrParse(&a, u"10.0.0.1:80", 0);   // stored 0x5000
    ExeAddrParse(&b, u"10.0.0.1:81", 0);   // stored 0x5100
    EXPECT_EQ(ExeAddrCompare(&a, &b), -256);
    EXPECT_EQ(ExeAddrCompare(&b, &a), 256);
    EXPECT_EQ(ExeAddrCompare(&a, &a), 0);
    // Equality ignores the port, so two records can be equal here and still compare as nonzero.
    EXPECT_EQ(ExeAddrEqual(&a, &b), 1u);
    // Addresses: the stored bytes read little-endian, so 1.0.0.0 sorts
    // before 0.0.0.2 although it is numerically larger.
    ExeAddrParse(&a, u"1.0.0.0:80", 0);
    ExeAddrParse(&b, u"0.0.0.2:80", 0);
    EXPECT_EQ(ExeAddrCompare(&a, &b), -1);
    EXPECT_EQ(ExeAddrCompare(&b, &a), 1);
    EXPECT_EQ(ExeAddrEqual(&a, &b), 0u);
}

}  // namespace
