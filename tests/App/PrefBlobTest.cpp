// Preference blobs: round trips of random stores, the versions older clients
// wrote (vectors built by make_pref_blob_vectors.py, independent of the
// writer), and the edge cases of the record format.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Vector {
    const char *name;
    uint32_t storage;
    std::vector<uint8_t> bytes;
};
const Vector kVectors[] = {
#include "PrefBlobVectors.inc"
};

const std::vector<uint8_t> &VectorNamed(const char *name) {
    for (const Vector &v : kVectors)
        if (std::string(v.name) == name)
            return v.bytes;
    ADD_FAILURE() << name;
    static std::vector<uint8_t> none;
    return none;
}

void NoTimer(uint32_t, float) {}
void NoRemove(uint32_t) {}
const PrefSaveHooks kHooks = {[] { return 0u; }, NoTimer, NoRemove};

class PrefBlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kHooks);
        PrefLoad();
    }
    void TearDown() override { PrefResetForTest(); }

    static std::vector<uint8_t> Build(uint32_t storage) {
        CArray<uint8_t> out;
        PrefBlobBuild(storage, &out);
        std::vector<uint8_t> v(out.data, out.data + out.count);
        ArrayDestroy(&out);
        return v;
    }
    static void Read(uint32_t storage, const std::vector<uint8_t> &b) {
        PrefBlobRead(storage, static_cast<uint32_t>(b.size()), b.data());
    }
};

struct Snapshot {
    std::vector<uint32_t> flags, enums, keys;
    std::vector<std::pair<uint32_t, PrefWindowRecord>> windows;  // the rows a blob carries
    std::u16string slotOrder;
};

Snapshot Take(uint32_t storage) {
    Snapshot s;
    for (uint32_t i = 0; i < kPrefFlagCount; ++i)
        if (kPrefFlagDefs[i].storage == storage)
            s.flags.push_back(PrefGetFlag(i) != 0);
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == storage)
            s.enums.push_back(PrefGetEnumCode(i));
    for (uint32_t i = 0; i < kPrefWindowCount; ++i) {
        if (kPrefWindowDefs[i].storage != storage)
            continue;
        PrefWindowRecord r;
        PrefGetWindow(i, &r);
        if ((r.flags & 3) == 3)
            continue;  // not carried
        s.windows.emplace_back(i, r);
    }
    if (storage == kPrefAccount) {
        s.keys.assign(PrefGetKeyBindings(), PrefGetKeyBindings() + kPrefKeyCount);
        s.slotOrder = PrefGetString(kPrefStringSlotOrder);
    }
    return s;
}

// A record whose pairs fit the blob: positions within 16 bits and extents
// that are not negative, laid out as the placement mode bits say.
PrefWindowRecord RandomWindow(std::mt19937 &rng) {
    const uint32_t flags = rng() % 64;
    float c[4];
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const float pos = float(int(rng() % 4000) - 2000), ext = float(rng() % 3000);
        if (flags & (4u << axis)) {
            c[axis] = pos, c[axis + 2] = pos + ext;
        } else if (flags & (16u << axis)) {
            c[axis + 2] = pos, c[axis] = pos + ext;
        } else {
            c[axis] = pos, c[axis + 2] = ext - pos;
        }
    }
    const float jitter = float(int(rng() % 9) - 4) / 10.0f;  // rounds back
    return PrefWindowRecord{flags, c[0] + jitter, c[1] - jitter, c[2] + jitter, c[3]};
}

TEST_F(PrefBlobTest, RandomStoresRoundTripThroughBothBlobs) {
    std::mt19937 rng(7);
    for (uint32_t round = 0; round < 20; ++round) {
        for (uint32_t storage : {uint32_t(kPrefAccount), uint32_t(kPrefCharacter)}) {
            SCOPED_TRACE(round);
            for (uint32_t i = 0; i < kPrefFlagCount; ++i)
                if (kPrefFlagDefs[i].storage == storage)
                    PrefSetFlag(i, rng() % 2);
            for (uint32_t i = 0; i < kPrefEnumCount; ++i) {
                if (kPrefEnumDefs[i].storage != storage)
                    continue;
                const uint32_t v = i == 40 ? rng() % 3 : i == 0 ? rng() % 2 : (i >= 16 && i <= 18) ? rng() % 3 : rng() >> (rng() % 32);
                PrefSetEnum(i, v);
            }
            for (uint32_t i = 0; i < kPrefWindowCount; ++i) {
                if (kPrefWindowDefs[i].storage != storage)
                    continue;
                PrefWindowRecord r = RandomWindow(rng);
                PrefSetWindow(i, &r);
            }
            if (storage == kPrefAccount) {
                uint32_t keys[kPrefKeyCount];
                for (uint32_t k = 0; k < kPrefKeyCount; ++k)
                    keys[k] = rng() % 4 ? ConstKeyGetDefaultBindings()[k] : rng() % 65536;
                PrefSetKeyBindings(kPrefKeyCount, keys);
                std::u16string text;
                const uint32_t len = rng() % 255;
                for (uint32_t u = 0; u < len; ++u)
                    text.push_back(char16_t(1 + rng() % 0xD000));
                PrefSetString(kPrefStringSlotOrder, text.c_str());
            }
            const Snapshot before = Take(storage);
            const std::vector<uint8_t> blob = Build(storage);
            PrefResetDefaults();
            Read(storage, blob);
            const Snapshot after = Take(storage);
            EXPECT_EQ(after.flags, before.flags);
            EXPECT_EQ(after.enums, before.enums);
            EXPECT_EQ(after.keys, before.keys);
            EXPECT_EQ(after.slotOrder, before.slotOrder);
            for (const auto &[row, want] : before.windows) {
                PrefWindowRecord got;
                PrefGetWindow(row, &got);
                EXPECT_EQ(got.flags, want.flags & ~2u) << row;
                EXPECT_EQ(got.c1, float(std::lround(want.c1))) << row;
                EXPECT_EQ(got.c2, float(std::lround(want.c2))) << row;
                EXPECT_EQ(got.c3, float(std::lround(want.c3))) << row;
                EXPECT_EQ(got.c4, float(std::lround(want.c4))) << row;
            }
        }
    }
}

TEST_F(PrefBlobTest, WindowsComeBackToTheNearestIntegerWithoutFlagBitOne) {
    const struct {
        PrefWindowRecord in;
        bool carried;
    } rows[] = {
        {{1 | 4 | 8, 10.4f, -20.6f, 300.6f, 40.0f}, true},
        {{1 | 16 | 32, 380.0f, 380.0f, -126.0f, 126.0f}, true},
        {{0, 1000.0f, -1000.0f, 2.0f, 1005.0f}, true},
        {{1 | 2 | 4, 1.0f, 2.0f, 3.0f, 4.0f}, false},  // shown with bit 1: left out
        {{2 | 4, 1.0f, 2.0f, 3.0f, 4.0f}, true},       // bit 1 without bit 0: carried, bit 1 lost
    };
    for (const auto &row : rows) {
        PrefSetWindow(0, &row.in);
        const std::vector<uint8_t> blob = Build(kPrefAccount);
        PrefResetWindow(0);
        Read(kPrefAccount, blob);
        PrefWindowRecord out;
        PrefGetWindow(0, &out);
        if (!row.carried) {
            EXPECT_TRUE(PrefIsWindowDefault(0));
            continue;
        }
        EXPECT_EQ(out.flags, row.in.flags & ~2u);
        EXPECT_EQ(out.c1, float(std::lround(row.in.c1)));
        EXPECT_EQ(out.c2, float(std::lround(row.in.c2)));
        EXPECT_EQ(out.c3, float(std::lround(row.in.c3)));
        EXPECT_EQ(out.c4, float(std::lround(row.in.c4)));
    }
}

// The 'w' record of a blob holding only window row 0 (id 49).
std::vector<uint8_t> WindowRecordOf(const std::vector<uint8_t> &blob) {
    size_t at = 2;
    while (at + 3 <= blob.size()) {
        const uint32_t len = blob[at + 1] | blob[at + 2] << 8;
        if (blob[at] == 'w')
            return std::vector<uint8_t>(blob.begin() + long(at + 3), blob.begin() + long(at + 3 + len));
        at += 3 + len;
    }
    return {};
}

TEST_F(PrefBlobTest, PairsUseTheByteFormOnlyWhenBothFit) {
    const struct {
        float position, end;
        uint8_t form;  // compact flag bit 5 (horizontal in byte form)
    } rows[] = {{126, 126 + 254, 0x20}, {127, 127 + 254, 0}, {126, 126 + 255, 0}, {-126, -126 + 254, 0x20},
                {-127, -127 + 10, 0}};
    for (const auto &row : rows) {
        for (uint32_t i = 0; i < kPrefWindowCount; ++i)
            if (kPrefWindowDefs[i].storage == kPrefAccount) {
                PrefWindowRecord leftOut{3, 0, 0, 0, 0};
                PrefSetWindow(i, &leftOut);
            }
        PrefWindowRecord r{4, row.position, 0, row.end, 0};  // horizontal: position c1, extent c3 - c1
        PrefSetWindow(0, &r);
        const std::vector<uint8_t> w = WindowRecordOf(Build(kPrefAccount));
        ASSERT_GT(w.size(), 1u + 16);
        const uint8_t cf = w[1 + w[0]];  // the first record follows the bitmap
        EXPECT_EQ(cf & 0x20, row.form) << row.position << " " << row.end;
    }
}

// A hand-made account blob with only a 'v' record for the given codes.
std::vector<uint8_t> EnumBlob(const std::vector<std::pair<uint32_t, uint32_t>> &idCodes, uint32_t width,
                              bool cut = false) {
    std::vector<uint8_t> payload = {16};
    payload.resize(17);
    std::vector<uint8_t> bits;
    uint64_t acc = 0;
    uint32_t n = 0;
    for (auto [id, code] : idCodes) {
        payload[1 + id / 8] |= uint8_t(1u << (id % 8));
        acc |= uint64_t(width) << n;
        n += 2;
        acc |= uint64_t(code) << n;
        n += 4u << width;
        while (n >= 8) {
            bits.push_back(uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    if (n)
        bits.push_back(uint8_t(acc));
    if (cut)
        bits.pop_back();
    payload.insert(payload.end(), bits.begin(), bits.end());
    std::vector<uint8_t> blob = {8, 0, 'v', uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

TEST_F(PrefBlobTest, EnumerationCodesTakeTheWidthTheyNeed) {
    // "Vote" (row 29, id 33) passes any value: the written stream's length
    // shows the width chosen.
    const struct {
        uint32_t code, bits;
    } rows[] = {{7, 6}, {8, 10}, {127, 10}, {128, 18}, {32767, 18}, {32768, 34}};
    for (const auto &row : rows) {
        PrefSetEnum(29, row.code);
        for (uint32_t i : {3u, 4u, 5u, 6u, 40u})
            PrefSetEnum(i, 0);
        PrefSetEnum(0, 1);
        PrefSetEnum(16, 0);
        PrefSetEnum(17, 0);
        PrefSetEnum(18, 0);
        const std::vector<uint8_t> blob = Build(kPrefAccount);
        // Every other account enumeration codes 0 in 6 bits.
        size_t at = 2;
        uint32_t len = 0;
        while (at + 3 <= blob.size()) {
            len = blob[at + 1] | blob[at + 2] << 8;
            if (blob[at] == 'v')
                break;
            at += 3 + len;
        }
        const uint32_t accountEnums = 10;
        EXPECT_EQ(len - 1 - 8, (6 * (accountEnums - 1) + row.bits + 7) / 8) << row.code;
        PrefSetEnum(29, 0);
        Read(kPrefAccount, blob);
        EXPECT_EQ(PrefGetEnum(29), row.code);
    }
    // A stream that ends early fails the record: earlier codes stay stored.
    PrefSetEnum(29, 5);
    Read(kPrefAccount, EnumBlob({{33, 9}}, 3, true));
    EXPECT_EQ(PrefGetEnum(29), 5u);
    Read(kPrefAccount, EnumBlob({{33, 9}}, 3));
    EXPECT_EQ(PrefGetEnum(29), 9u);
}

TEST_F(PrefBlobTest, RecordEdges) {
    // 'x' is skipped by its length; 'K' with key 117 stops the reading, but
    // what came before stays.
    std::vector<uint8_t> blob = {8, 0, 'x', 3, 0, 1, 2, 3};
    const std::vector<uint8_t> flags = EnumBlob({{33, 4}}, 0);
    blob.insert(blob.end(), flags.begin() + 2, flags.end());
    const std::vector<uint8_t> badKeys = {'K', 10, 0, 2, 0, 5, 0, 77, 0, 117, 0, 1, 0};
    blob.insert(blob.end(), badKeys.begin(), badKeys.end());
    blob.insert(blob.end(), flags.begin() + 2, flags.end());
    PrefSetEnum(29, 0);
    Read(kPrefAccount, blob);
    EXPECT_EQ(PrefGetEnum(29), 4u);
    EXPECT_EQ(PrefGetKeyBindings()[5], ConstKeyGetDefaultBindings()[5]) << "the failing record stores nothing";

    // Strings: 255 characters are written as 254.
    std::u16string longText(255, u'V');
    PrefSetString(kPrefStringSlotOrder, longText.c_str());
    const std::vector<uint8_t> b = Build(kPrefAccount);
    PrefSetString(kPrefStringSlotOrder, u"");
    Read(kPrefAccount, b);
    EXPECT_EQ(std::u16string(PrefGetString(kPrefStringSlotOrder)), std::u16string(254, u'V'));
    // A count of 0 leaves the string alone.
    Read(kPrefAccount, {8, 0, 's', 1, 0, 0});
    EXPECT_EQ(std::u16string(PrefGetString(kPrefStringSlotOrder)).size(), 254u);

    // Short and null blobs are ignored.
    PrefBlobRead(kPrefAccount, 1, b.data());
    PrefBlobRead(kPrefAccount, 0, nullptr);
    EXPECT_ASSERTS(PrefBlobRead(2, uint32_t(b.size()), b.data()));
}

TEST_F(PrefBlobTest, OlderVersionsConvert) {
    PrefWindowRecord moved{0, 5, 5, 5, 5};
    PrefSetWindow(18, &moved);
    PrefSetWindow(56, &moved);

    Read(kPrefAccount, VectorNamed("account9"));
    EXPECT_EQ(PrefGetFlag(0), 0u) << "a newer version changes nothing";
    EXPECT_FALSE(PrefIsWindowDefault(18));

    Read(kPrefAccount, VectorNamed("account4"));
    EXPECT_EQ(PrefGetFlag(0), 1u);
    EXPECT_TRUE(PrefIsWindowDefault(18));
    EXPECT_TRUE(PrefIsWindowDefault(56));

    Read(kPrefAccount, VectorNamed("account1"));
    EXPECT_EQ(PrefGetFlag(47), 0u);  // id 4 present and clear
    EXPECT_EQ(PrefGetFlag(23), 1u);  // id 3 set
    EXPECT_EQ(PrefGetKeyBindings()[5], 200u);

    PrefResetDefaults();
    Read(kPrefAccount, VectorNamed("account2"));
    EXPECT_EQ(PrefGetFlag(47), 0u);
    EXPECT_EQ(PrefGetFlag(23), 1u);

    PrefResetDefaults();
    Read(kPrefAccount, VectorNamed("account3"));
    EXPECT_EQ(std::u16string(PrefGetString(kPrefStringSlotOrder)), u"Tolvaric");
    PrefWindowRecord r;
    PrefGetWindow(0, &r);
    EXPECT_EQ(r.flags, 5u);
    EXPECT_EQ(r.c1, 10.0f);
    EXPECT_EQ(r.c3, 30.0f);
    EXPECT_EQ(r.c2, 30.0f);
    EXPECT_EQ(r.c4, 10.0f);
    PrefGetWindow(51, &r);
    EXPECT_EQ(r.flags, 4u) << "rows 44..72 lose their shown bit";

    // Character versions.
    Read(kPrefCharacter, VectorNamed("character3"));
    EXPECT_EQ(PrefGetFlag(49), 1u);  // id 7
    PrefWindowRecord charWindow;
    PrefGetWindow(93, &charWindow);
    Read(kPrefCharacter, VectorNamed("character4"));
    EXPECT_EQ(PrefGetFlag(13), 1u);  // id 10 set
    EXPECT_EQ(PrefGetFlag(14), 0u);  // id 11 present, clear
    EXPECT_EQ(PrefGetFlag(15), 0u);  // id 12 present, clear
    PrefGetWindow(93, &r);
    EXPECT_EQ(r.flags, charWindow.flags) << "version 4 windows are dropped";
    EXPECT_EQ(PrefGetKeyBindings()[3], ConstKeyGetDefaultBindings()[3]);

    // Character 2 converts to 3 with the flag bits moved up; an odd trailing
    // byte makes it unconvertible.
    for (const char *name : {"character2", "character2odd"}) {
        const std::vector<uint8_t> &v = VectorNamed(name);
        CArray<uint8_t> out;
        const uint32_t reached = BlobUpgrade(uint32_t(v.size()), v.data(), 2, 3, PrefCharacterStepsForTest(), nullptr, &out);
        if (std::string(name) == "character2") {
            EXPECT_EQ(reached, 3u);
            EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.count),
                      (std::vector<uint8_t>{3, 0, 'f', 0x28, 0, 'k', 1, 7, 9}));
        } else {
            EXPECT_EQ(reached, 2u);
        }
        ArrayDestroy(&out);
    }
}

}  // namespace
