// The own compressed texture file: the probe's refusals, hand-assembled
// records of every scheme, the terrain frame, and writer-reader round trips.
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Bytes Header(const char *magic, const char *fourCc, uint16_t w, uint16_t h) {
    Bytes b(magic, magic + 4);
    b.insert(b.end(), fourCc, fourCc + 4);
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
    b.push_back(uint8_t(h));
    b.push_back(uint8_t(h >> 8));
    return b;
}

void Record(Bytes *file, uint32_t flags, const std::vector<uint32_t> &words) {
    Put32(file, uint32_t(8 + 4 * words.size()));
    Put32(file, flags);
    for (uint32_t w : words)
        Put32(file, w);
}

struct Probed {
    bool ok;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
};

Probed Probe(const Bytes &b) {
    Probed p{};
    p.ok = ImgQtexProbe(b.data(), b.size(), &p.format, &p.size, &p.levels);
    return p;
}

// Probes and reads the file into packed levels (one vector of words each).
std::vector<std::vector<uint32_t>> Read(const Bytes &file) {
    const Probed p = Probe(file);
    EXPECT_TRUE(p.ok);
    if (!p.ok)
        return {};
    std::vector<std::vector<uint32_t>> levels;
    std::vector<uint8_t *> table;
    for (uint32_t i = 0; i < p.levels; ++i) {
        levels.emplace_back(ImgCalcLevelSize(p.format, p.size, i) / 4, 0xCDCDCDCD);
    }
    for (auto &l : levels)
        table.push_back(reinterpret_cast<uint8_t *>(l.data()));
    ImgQtexRead(file.data(), file.size(), p.format, p.size, p.levels, table.data(), nullptr);
    return levels;
}

Bytes Write(const std::vector<std::vector<uint32_t>> &levels, ImgFormat format, ImgSize size, uint32_t magic) {
    std::vector<const uint8_t *> table;
    for (auto &l : levels)
        table.push_back(reinterpret_cast<const uint8_t *>(l.data()));
    CArray<uint8_t> out;
    EXPECT_TRUE(ImgQtexWriteFile(table.data(), format, size, uint32_t(levels.size()), magic, &out));
    return Bytes(out.data, out.data + out.count);
}

// A level of `blocks` DXT1 blocks, each given as (endpoints, indices).
std::vector<uint32_t> Dxt1(std::initializer_list<std::pair<uint32_t, uint32_t>> blocks, uint32_t repeat = 1) {
    std::vector<uint32_t> l;
    for (uint32_t r = 0; r < repeat; ++r)
        for (auto [e, i] : blocks)
            l.insert(l.end(), {e, i});
    return l;
}

constexpr std::pair<uint32_t, uint32_t> kClear{0x00010000, 0xFFFFFFFF};   // transparent black
constexpr std::pair<uint32_t, uint32_t> kMixed{0x001FF800, 0x1B1B1B1B};   // four colours

}  // namespace

TEST(ImgQtex, ProbeRefusesMalformedHeadersAndChains) {
    Bytes one = Header("QTEX", "DXT1", 1, 1);
    Record(&one, 0, {0x12345678, 0x9ABCDEF0});
    ASSERT_EQ(one.size(), 28u);
    const Probed p = Probe(one);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.format, kImgFmtDxt1);
    EXPECT_EQ(p.levels, 1u);
    EXPECT_EQ(Read(one)[0], (std::vector<uint32_t>{0x12345678, 0x9ABCDEF0}));

    auto with = [&](auto change) {
        Bytes b = one;
        change(&b);
        return Probe(b).ok;
    };
    EXPECT_FALSE(with([](Bytes *b) { b->resize(19); }));
    EXPECT_FALSE(with([](Bytes *b) { (*b)[3] = 'Y'; }));
    EXPECT_FALSE(with([](Bytes *b) { (*b)[7] = 'B'; }));
    EXPECT_TRUE(with([](Bytes *b) { (*b)[7] = 'N'; }));
    EXPECT_TRUE(with([](Bytes *b) { std::memcpy(b->data(), "QTTX", 4); }));
    EXPECT_FALSE(with([](Bytes *b) { (*b)[8] = 0; }));             // width 0
    EXPECT_FALSE(with([](Bytes *b) { (*b)[10] = 0; }));            // height 0
    EXPECT_FALSE(with([](Bytes *b) { (*b)[16] = 32; }));           // flags 32
    EXPECT_TRUE(with([](Bytes *b) { (*b)[16] = 31; }));
    EXPECT_FALSE(with([](Bytes *b) { (*b)[12] = 8; }));            // record of 8
    EXPECT_FALSE(with([](Bytes *b) { (*b)[12] = 17; }));           // past the end
    EXPECT_FALSE(with([](Bytes *b) { (*b)[15] = 0xFF; }));         // wraps if added unchecked
    EXPECT_TRUE(with([](Bytes *b) { b->insert(b->end(), 5, 0); }));  // after the chain: ignored
    // 65,535 x 65,535 in 21 bytes: refused by the side limit.
    Bytes huge = Header("QTEX", "DXT5", 0xFFFF, 0xFFFF);
    Put32(&huge, 9);
    Put32(&huge, 0);
    huge.push_back(0);
    EXPECT_FALSE(Probe(huge).ok);
    Bytes big = Header("QTEX", "DXT1", kImgMaxSide + 1, 4);
    Record(&big, 0, {0});
    EXPECT_FALSE(Probe(big).ok);

    // 2x2: a second record is expected; fewer than 8 bytes left is refused,
    // none left ends the chain early.
    Bytes two = Header("QTEX", "DXT1", 2, 2);
    Record(&two, 0, {1, 2});
    EXPECT_EQ(Probe(two).levels, 1u);
    Record(&two, 0, {3, 4});
    EXPECT_EQ(Probe(two).levels, 2u);
    two.insert(two.end(), {1, 2, 3, 4});
    EXPECT_EQ(Probe(two).levels, 2u);  // both sides shifted to 0: the rest is ignored
    Bytes short2 = Header("QTEX", "DXT1", 2, 2);
    Record(&short2, 0, {1, 2});
    short2.insert(short2.end(), {12, 0, 0, 0, 0});
    EXPECT_FALSE(Probe(short2).ok);
}

TEST(ImgQtex, RunCodesAndTheTransparentScheme) {
    // 37 transparent blocks: runs of 18, 18 and 1, each with kind bit 1:
    // 01 1 01 1 1 1.
    Bytes file = Write({Dxt1({kClear}, 37)}, kImgFmtDxt1, {148, 4}, kImgQtexMagic);
    ASSERT_EQ(file.size(), 12u + 12u);
    EXPECT_EQ(Get32(&file[12]), 12u);
    EXPECT_EQ(Get32(&file[16]), QTEX_SCHEME_TRANSPARENT);
    EXPECT_EQ(Get32(&file[20]), 0x6F000000u);
    EXPECT_EQ(Read(file)[0], Dxt1({{0xFFFFFFFE, 0xFFFFFFFF}}, 37));
    // 17 marked and 2 raw: 000000 1, then 001111 0; the raw endpoint words
    // come before the index words.
    auto level = Dxt1({kClear}, 17);
    const auto raw = Dxt1({kMixed, {0x0000FFFF, 0x12345678}});
    level.insert(level.end(), raw.begin(), raw.end());
    file = Write({level}, kImgFmtDxt1, {76, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[20]), 0x02780000u);
    EXPECT_EQ(std::vector<uint32_t>({Get32(&file[24]), Get32(&file[28]), Get32(&file[32]), Get32(&file[36])}),
              (std::vector<uint32_t>{kMixed.first, 0x0000FFFF, kMixed.second, 0x12345678}));
    const auto back = Read(file)[0];
    EXPECT_EQ(std::vector<uint32_t>(back.end() - 4, back.end()), raw);
    // One transparent block after 379 others: its run list costs 67 bits,
    // more than the 64 it saves, so the scheme is not used.
    level = Dxt1({kMixed}, 379);
    level.insert(level.end(), {kClear.first, kClear.second});
    file = Write({level}, kImgFmtDxt1, {1520, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[16]), 0u);
    EXPECT_EQ(Read(file)[0], level);
}

TEST(ImgQtex, UniformAlphaSchemes) {
    // DXT3: 0x5A alphas are not uniform and stay raw.
    std::vector<uint32_t> l = {0x5A5A5A5A, 0x5A5A5A5A, 0x001FF800, 0x1B1B1B1B};
    Bytes file = Write({l}, kImgFmtDxt3, {4, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[16]), 0u);
    EXPECT_EQ(Get32(&file[12]), 24u);
    EXPECT_EQ(Read(file)[0], l);
    // Four all-zero blocks, no non-zero uniform value: header 0, one run.
    l.clear();
    for (int i = 0; i < 4; ++i)
        l.insert(l.end(), {0, 0, 0x001FF800, 0x1B1B1B1B});
    file = Write({l}, kImgFmtDxt3, {16, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[16]), QTEX_SCHEME_ALPHA4);
    EXPECT_EQ(Get32(&file[20]), 0x0360'0000u);  // 0000 001101 10
    EXPECT_EQ(Read(file)[0], l);
    // DXT5: the most frequent value wins the header, zeros still mark.
    l.clear();
    const uint32_t a[6] = {0x4040, 0x7070, 0x7070, 0, 0x4040, 0x4040};
    for (uint32_t v : a)
        l.insert(l.end(), {v, 0, 0x001FF800, 0x1B1B1B1B});
    file = Write({l}, kImgFmtDxt5, {24, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[16]), QTEX_SCHEME_ALPHA8);
    EXPECT_EQ(file[23], 0x40);  // header value first, most significant bits
    EXPECT_EQ(Read(file)[0], l);
    // A uniform block in another form reads back as the canonical one.
    l = {0x105A, 0, 0x001FF800, 0x1B1B1B1B};  // alpha0 0x5A, alpha1 0x10, all codes 0
    for (int i = 0; i < 3; ++i)
        l.insert(l.end(), {0x5A5A, 0, 0x001FF800, 0x1B1B1B1B});
    file = Write({l}, kImgFmtDxt5, {16, 4}, kImgQtexMagic);
    EXPECT_EQ(Read(file)[0][0], 0x5A5Au);
}

TEST(ImgQtex, ColourSchemeReproducesTheSolidBlock) {
    // Eight DXT1 blocks of one opaque colour in different encodings, two raw.
    uint8_t solid[8];
    ImgDxtEncodeSolidColor(solid, 0xFF336699, true);
    const uint32_t se = Get32(solid), si = Get32(solid + 4);
    std::vector<uint32_t> l;
    for (int i = 0; i < 8; ++i)
        l.insert(l.end(), {se, si});
    l.insert(l.end(), {kMixed.first, kMixed.second, 0x0000FFFF, 0x12345678});
    Bytes file = Write({l}, kImgFmtDxt1, {40, 4}, kImgQtexMagic);
    EXPECT_EQ(Get32(&file[16]), QTEX_SCHEME_COLOR);
    EXPECT_EQ(Read(file)[0], l);
    // A colour the encoder cannot make exactly reads back as its solid block.
    l.clear();
    for (int i = 0; i < 4; ++i)
        l.insert(l.end(), {0x00000000, 0x10, 0xF81F07E0, 0xAAAAAAAA});  // 3-colour midpoint, DXT5
    file = Write({l}, kImgFmtDxt5, {16, 4}, kImgQtexMagic);
    ASSERT_EQ(Get32(&file[16]) & QTEX_SCHEME_COLOR, QTEX_SCHEME_COLOR);
    const auto back = Read(file)[0];
    uint32_t px[16], want[16];
    ImgDxtDecodeBlock(want, reinterpret_cast<const uint8_t *>(l.data()), 3, 0);
    ImgDxtDecodeBlock(px, reinterpret_cast<const uint8_t *>(back.data()), 3, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(double(px[0] >> (8 * c) & 0xFF), double(want[0] >> (8 * c) & 0xFF), 2.0);
}

TEST(ImgQtex, TerrainFrameIsRebuiltByMirroring) {
    std::mt19937 rng(7);
    std::vector<uint32_t> level(64 * 64 * 4);
    for (auto &w : level)
        w = rng();
    const Bytes tx = Write({level}, kImgFmtDxt3, {256, 256}, kImgQttxMagic);
    EXPECT_EQ(Get32(&tx[16]), QTEX_SCHEME_BORDER);
    EXPECT_EQ(Get32(&tx[12]), 8u + (4096 - 960) * 16);
    const auto back = Read(tx)[0];
    auto pixels = [](const std::vector<uint32_t> &l, uint32_t x, uint32_t y, uint32_t out[16]) {
        ImgDxtDecodeBlock(out, reinterpret_cast<const uint8_t *>(&l[(y * 64 + x) * 4]), 2, 0);
    };
    uint32_t a[16], b[16];
    pixels(back, 0, 0, a);
    pixels(level, 3, 3, b);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[15 - i]) << i;  // both ways
    pixels(back, 31, 5, a);
    pixels(level, 28, 5, b);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[(i / 4) * 4 + 3 - i % 4]) << i;
    pixels(back, 40, 62, a);  // vertical only: from row 61
    pixels(level, 40, 61, b);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[(3 - i / 4) * 4 + i % 4]) << i;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            if (x % 32 >= 2 && x % 32 < 30 && y % 32 >= 2 && y % 32 < 30) {
                ASSERT_EQ(std::memcmp(&back[(y * 64 + x) * 4], &level[(y * 64 + x) * 4], 16), 0);
            }
        }
    }
    // The same level in a "QTEX" file, and level 1 of a "QTTX", are exact.
    EXPECT_EQ(Read(Write({level}, kImgFmtDxt3, {256, 256}, kImgQtexMagic))[0], level);
    const auto chain = Read(Write({std::vector<uint32_t>(128 * 128 * 4, 0), level}, kImgFmtDxt3, {512, 512},
                                  kImgQttxMagic));
    EXPECT_EQ(chain[1], level);
}

TEST(ImgQtex, WriterOutputReadsBackOnEveryKind) {
    std::mt19937 rng(11);
    for (ImgFormat f = kImgFmtDxt1; f <= kImgFmtDxtN; ++f) {
        const ImgSize size{24, 12};
        std::vector<std::vector<uint32_t>> chain;
        for (uint32_t i = 0; i < 5; ++i) {
            std::vector<uint32_t> l(ImgCalcLevelSize(f, size, i) / 4);
            for (auto &w : l)
                w = rng();
            // Some blocks in each scheme's canonical form, so they are marked.
            const uint32_t words = ImgDxtBlockBytes(f) / 4;
            for (size_t b = 0; b + words <= l.size(); b += 3 * words) {
                uint8_t solid[8];
                ImgDxtEncodeSolidColor(solid, 0xFF102030, f == kImgFmtDxt1);
                std::memcpy(&l[b + words - 2], solid, 8);
                if (words == 4 || f == kImgFmtDxtA) {
                    l[b] = f == kImgFmtDxt2 || f == kImgFmtDxt3 ? 0x77777777 : 0x7777;
                    l[b + 1] = f == kImgFmtDxt2 || f == kImgFmtDxt3 ? 0x77777777 : 0;
                }
            }
            chain.push_back(l);
        }
        for (uint32_t magic : {kImgQtexMagic, kImgQttxMagic}) {
            const Bytes file = Write(chain, f, size, magic);
            const Probed p = Probe(file);
            ASSERT_TRUE(p.ok) << f;
            EXPECT_EQ(p.levels, 5u);
            const auto back = Read(file);
            size_t pos = 12;
            for (uint32_t i = 0; i < 5; ++i) {
                EXPECT_LE(Get32(&file[pos]), ImgCalcLevelSize(f, size, i) + 8);
                pos += Get32(&file[pos]);
                EXPECT_EQ(back[i], chain[i]) << "format " << f << " level " << i;
            }
        }
    }
}

TEST(ImgQtex, WriterRefusals) {
    const std::vector<uint32_t> l = {kMixed.first, kMixed.second};
    const uint8_t *table[1] = {reinterpret_cast<const uint8_t *>(l.data())};
    CArray<uint8_t> out;
    EXPECT_FALSE(ImgQtexWrite(table, nullptr, kImgFmtArgb8888, {1, 1}, 1, &out));
    EXPECT_FALSE(ImgQtexWrite(table, nullptr, kImgFmtDxt1, {65536, 1}, 1, &out));
    EXPECT_FALSE(ImgQttxWrite(table, nullptr, kImgFmtDxt1, {1, 1}, 0, &out));
    EXPECT_EQ(out.count, 0u);
    EXPECT_TRUE(ImgQttxWrite(table, nullptr, kImgFmtDxt1, {1, 1}, 1, &out));
    EXPECT_EQ(out.count, 28u);
    EXPECT_EQ(std::memcmp(out.data, "QTTXDXT1", 8), 0);
}
