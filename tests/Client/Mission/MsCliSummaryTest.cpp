// The character summary record against a python writer of every version
// (summary_model.py, written from the record's description): each version
// reads into the words the upgrade steps give, the current version writes
// back byte for byte, and records that are cut, padded, of another version
// or with too many entries fail without a read past their end.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Client/Mission/MsnApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// One output line of the model: the version, the record in hex, the expected upgraded flag and the
// 28 words the decoded summary must hold.
struct SumModelRecord {
    uint32_t version;
    std::vector<uint8_t> bytes;
    uint32_t upgraded;
    std::vector<uint32_t> words;
};

std::vector<SumModelRecord> SumModelRecords(uint32_t seed, uint32_t perVersion) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Client/Mission/summary_model.py") + " " +
                   std::to_string(seed) + " " + std::to_string(perVersion));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<SumModelRecord> out;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        SumModelRecord r;
        std::string hex;
        in >> r.version >> hex >> r.upgraded;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            r.bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        uint32_t w;
        while (in >> w)
            r.words.push_back(w);
        EXPECT_EQ(r.words.size(), 28u) << line;
        out.push_back(r);
    }
    // The model writes perVersion records for each of four versions, so a seed with 40 gives 160.
    // A short output fails here instead of passing as fewer cases.
    EXPECT_EQ(out.size(), 4 * perVersion);
    return out;
}

// Views the summary as 28 consecutive 32-bit words, which relies on a struct of 112 bytes without
// padding, its fields in the order in which the model prints them.
std::vector<uint32_t> SumWords(const MsCliSummary &s) {
    const auto *w = reinterpret_cast<const uint32_t *>(&s);
    return std::vector<uint32_t>(w, w + 28);
}

// Decodes from a heap block of exactly the given bytes, so that a read past
// the end shows under the address sanitizer.
uint32_t SumDecodeExact(const std::vector<uint8_t> &bytes, size_t size, MsCliSummary *s, uint32_t *upgraded) {
    // Size 0 still gets one byte, so the decoder is handed a real pointer. A size below the
    // record's cuts it; one above pads it with 0xEE.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        block[i] = i < bytes.size() ? bytes[i] : 0xEE;
    return MsCliSummaryDecode(uint32_t(size), block.get(), s, upgraded);
}

std::vector<uint8_t> SumEncode(const MsCliSummary &s) {
    CArray<uint8_t> out;
    MsCliSummaryEncode(&s, &out);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

TEST(MsCliSummaryRecord, EveryVersionReadsAsTheModelUpgradesIt) {
    for (const SumModelRecord &r : SumModelRecords(11, 40)) {
        SCOPED_TRACE("version " + std::to_string(r.version) + ", " + std::to_string(r.bytes.size()) + " bytes");
        MsCliSummary s;
        // 7 is neither of the flag's values, so a decoder that leaves it unwritten fails the
        // comparison below.
        uint32_t upgraded = 7;
        ASSERT_EQ(SumDecodeExact(r.bytes, r.bytes.size(), &s, &upgraded), 1u);
        EXPECT_EQ(SumWords(s), r.words);
        EXPECT_EQ(upgraded, r.upgraded);

        // What was read writes back as the current version and reads again
        // as the same words.
        const std::vector<uint8_t> again = SumEncode(s);
        // A fixed part of 37 bytes and 5 for each entry: two entries make 47.
        ASSERT_EQ(again.size(), 37 + 5 * s.entryCount);
        MsCliSummary back;
        ASSERT_EQ(SumDecodeExact(again, again.size(), &back, &upgraded), 1u);
        EXPECT_EQ(SumWords(back), r.words);
        EXPECT_EQ(upgraded, 0u);
        if (r.version == 6) {
            // Byte for byte the writer's record, less the flag bits no
            // field names.
            std::vector<uint8_t> masked = r.bytes;
            // Bytes 28 to 31 hold the flag word, low byte first. Masking byte 29 with 0x7F keeps
            // bits 8 to 14, and clearing the next two drops bits 16 to 31, so bits 0 to 14 remain.
            masked[29] &= 0x7F;
            masked[30] = masked[31] = 0;
            EXPECT_EQ(again, masked);
        }
    }
}

TEST(MsCliSummaryRecord, CutOrPaddedRecordsFailCleanly) {
    for (const SumModelRecord &r : SumModelRecords(5, 6)) {
        SCOPED_TRACE("version " + std::to_string(r.version) + ", " + std::to_string(r.bytes.size()) + " bytes");
        MsCliSummary s;
        uint32_t upgraded;
        // Tries each shorter length, 0 included. The same summary is used again and again, so the
        // zero check also shows that nothing of an earlier decode stays behind.
        for (size_t size = 0; size < r.bytes.size(); ++size) {
            EXPECT_EQ(SumDecodeExact(r.bytes, size, &s, &upgraded), 0u) << "cut to " << size;
            EXPECT_EQ(SumWords(s), std::vector<uint32_t>(28, 0)) << "zero-filled on failure";
        }
        EXPECT_EQ(SumDecodeExact(r.bytes, r.bytes.size() + 1, &s, &upgraded), 0u) << "one byte over";
        // Room for one more entry must not be taken for an entry: the count in the record decides
        // the length, and the size has to match it exactly.
        EXPECT_EQ(SumDecodeExact(r.bytes, r.bytes.size() + 5, &s, &upgraded), 0u) << "one entry's room over";
    }
}

TEST(MsCliSummaryRecord, VersionsCountsAndTheOldFlagRule) {
    // A version-3 record: value A's bits 20-23 choose the flag group.
    auto v3 = [](uint32_t valueA, uint32_t count, uint32_t size) {
        std::vector<uint8_t> b(size, 0);
        b[0] = 3;
        // The multiplication binds before the shift, so byte i receives bits 8i to 8i + 7: value A
        // lies low byte first in bytes 8 to 11.
        for (uint32_t i = 0; i < 4; ++i)
            b[8 + i] = uint8_t(valueA >> 8 * i);
        b[32] = uint8_t(count);
        return b;
    };
    // Also builds the records of other versions. The version takes two bytes, which 0xFFFF needs.
    auto v6 = [](uint32_t version, uint32_t count, uint32_t size) {
        std::vector<uint8_t> b(size, 0);
        b[0] = uint8_t(version);
        b[1] = uint8_t(version >> 8);
        b[32] = uint8_t(count);
        return b;
    };
    // The sizes fit the counts, so six entries fail for their number and not for their length:
    // version 3 has 33 + 4 * 6 = 57 bytes, version 5 has 37 + 4 * 6 = 61, version 6 has 37 + 5 * 6
    // = 67. Version 3 never goes below 37, even with no entry. In its flag rule, digits 7 and 8 of
    // value A give group 2, digit 9 gives 1. A version 3 record reports upgraded even when it then
    // fails.
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        uint32_t ok, upgraded, flags0to3, flag14;
    } cases[] = {
        {"version 3, value A 0x00700000", v3(0x00700000, 0, 37), 1, 1, 2, 1},
        {"version 3, value A 0x00800000", v3(0x00800000, 1, 37), 1, 1, 2, 1},
        {"version 3, value A 0x00900000", v3(0x00900000, 2, 41), 1, 1, 1, 1},
        {"version 3 with six entries", v3(0, 6, 57), 0, 1, 0, 0},
        {"version 3 shorter than 37 bytes", v3(0, 0, 36), 0, 1, 0, 0},
        {"version 6 with six entries", v6(6, 6, 67), 0, 0, 0, 0},
        {"version 6, count 255", v6(6, 255, 37 + 5 * 255), 0, 0, 0, 0},
        {"version 5 with six entries", v6(5, 6, 61), 0, 0, 0, 0},
        {"version 2", v6(2, 0, 37), 0, 0, 0, 0},
        {"version 0", v6(0, 0, 37), 0, 0, 0, 0},
        {"version 7", v6(7, 0, 37), 0, 0, 0, 0},
        {"version 0xffff", v6(0xFFFF, 0, 37), 0, 0, 0, 0},
        {"version 6, no entries", v6(6, 0, 37), 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MsCliSummary s;
        uint32_t upgraded = 9;
        EXPECT_EQ(SumDecodeExact(c.bytes, c.bytes.size(), &s, &upgraded), c.ok);
        EXPECT_EQ(upgraded, c.upgraded);
        EXPECT_EQ(s.flags0to3, c.flags0to3);
        EXPECT_EQ(s.flag14, c.flag14);
    }
    MsCliSummary s;
    uint32_t upgraded = 9;
    // With size 0 the null pointer must not be read, and upgraded is still written.
    EXPECT_EQ(MsCliSummaryDecode(0, nullptr, &s, &upgraded), 0u);
    EXPECT_EQ(upgraded, 0u);
}

TEST(MsCliSummaryRecord, EncodingKeepsEachFieldToItsWidth) {
    MsCliSummary s{};
    // Several fields get more bits than the record has room for; the excess must be cut off and
    // not spill into a neighbour. For example half 0x18765 is stored as 0x8765, bytes 65 87.
    s.valueA = 0x11223344;
    s.flags0to3 = 0x1F;  // one bit over its width
    s.values[3] = 0xDEADBEEF;
    s.entryCount = 2;
    s.entryFirst[1] = 0x12345;
    s.entrySecond[1] = 0xFFFF;
    s.entryThird[1] = 0x1AB;
    s.flags4to8 = 0x3F;
    s.half = 0x18765;
    s.valueF = 5;
    s.flag9 = 3;
    s.flags10to13 = 0x1F;
    s.flag14 = 1;
    const std::vector<uint8_t> b = SumEncode(s);
    ASSERT_EQ(b.size(), 47u);
    const std::vector<uint8_t> head = {6, 0, 0x65, 0x87, 5, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12), head);
    EXPECT_EQ(LeU32(&b[24]), 0xDEADBEEFu);
    // The widths 4 + 5 + 1 + 4 + 1 make 15 bits, hence 0x7FFF.
    EXPECT_EQ(LeU32(&b[28]), 0x7FFFu) << "every flag bit set, none above bit 14";
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 32, b.begin() + 37), (std::vector<uint8_t>{2, 0, 0, 0, 0}));
    // Entry 0 takes bytes 37 to 41, entry 1 bytes 42 to 46: two bytes of 0x12345, two of 0xFFFF
    // and one of 0x1AB, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 42, b.end()), (std::vector<uint8_t>{0x45, 0x23, 0xFF, 0xFF, 0xAB}));
    // Appends after what the array holds.
    CArray<uint8_t> out;
    // One byte is there already, so 1 + 47 = 48 must result with that byte unchanged.
    ArrayPush(&out, uint8_t(0x99));
    MsCliSummaryEncode(&s, &out);
    EXPECT_EQ(out.count, 48u);
    EXPECT_EQ(out[0], 0x99);
}

}  // namespace
