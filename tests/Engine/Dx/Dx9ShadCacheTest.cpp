// The Direct3D 9 shader cache on the software device: keys that the device
// refuses reduced step by step (by injection and by vs_1_1's real limits),
// variants that remember their answer, and precompiled programs stored once
// by content under reusable indices.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9ResTestSupport.h"
#include "Engine/Dx/DxShadTestSupport.h"

namespace {

constexpr uint32_t kXyzNormal = D3DFVF_XYZ | D3DFVF_NORMAL;
const char kReducing[] = "Failed to create vertex shader, reducing complexity.\n";

std::set<uint32_t> Ids(const Dx9ConstantMap *map) {
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i + 1 < map->count; i += 2)
        ids.insert(map->data[i]);
    return ids;
}
size_t Count(const std::string &text, const std::string &line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// A shader record as material files carry it: offsets relative to their own
// fields.
std::vector<uint32_t> Record(const std::vector<uint32_t> &tokens, const std::vector<uint32_t> &words,
                             const std::vector<std::string> &names) {
    std::vector<uint32_t> r(7);
    r[2] = uint32_t(tokens.size());
    r[3] = 4 * 7 - 12;
    r.insert(r.end(), tokens.begin(), tokens.end());
    r[4] = uint32_t(words.size());
    r[5] = uint32_t(4 * r.size() - 20);
    r.insert(r.end(), words.begin(), words.end());
    const size_t table = r.size();
    r[6] = uint32_t(4 * table - 24);
    r.resize(table + names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t at = r.size();
        r[table + i] = uint32_t(4 * at - 4 * (table + i));
        std::vector<uint32_t> text((names[i].size() + 4) / 4, 0);
        memcpy(text.data(), names[i].c_str(), names[i].size());
        r.insert(r.end(), text.begin(), text.end());
    }
    r[1] = uint32_t(4 * r.size() - 8);
    return r;
}
const Dx9ShaderRecord *AsRecord(const std::vector<uint32_t> &r) {
    return reinterpret_cast<const Dx9ShaderRecord *>(r.data());
}
// ps_1_1: mov r0, c<n>.
std::vector<uint32_t> PixelProgram(uint32_t n) {
    return {0xFFFF0101u, 1, 0x800F0000u, 0xA0E40000u | n, 0xFFFF};
}
// vs_1_1: dcl_position v0; m4x4 oPos, v0, c0.
const std::vector<uint32_t> kVertexProgram = {0xFFFE0101u, 31,          0x80000000u, 0x900F0000u, 20,
                                              0xC00F0000u, 0x90E40000u, 0xA0E40000u, 0xFFFF};

class Dx9ShadCacheTest : public Dx9ResTest {
  protected:
    void SetUp() override {
        Dx9ResTest::SetUp();
        cache = Dx9ShaderCacheCreate(device);
    }
    void TearDown() override {
        Dx9ShaderCacheDestroy(cache);
        Dx9ResTest::TearDown();
    }
    IDirect3DVertexShader9 *Get(uint32_t key, uint32_t fvf = kXyzNormal, std::vector<uint32_t> words = {},
                                uint32_t program = kDx9ShadGenerated) {
        return Dx9ShaderCacheGet(cache, &map, program, key, fvf, uint32_t(words.size()), words.data(), 14);
    }
    uint32_t Variants() const {
        uint32_t n = 0;
        for (Dx9ShaderVariant *v = ListFirst(&cache->variants.all); v; v = ListNext(&cache->variants.all, v))
            ++n;
        return n;
    }
    Dx9ShaderCache *cache = nullptr;
    const Dx9ConstantMap *map = nullptr;
};

// 3 point and 2 directional lights with depth fog: each refusal takes one
// point light, then one directional light, then the fog, then gives up.
TEST_F(Dx9ShadCacheTest, RefusedShadersAreReducedStepByStep) {
    const uint32_t key = 0x100 | 2 | 3 << 3;
    struct Step {
        uint32_t refusals;
        std::set<uint32_t> present, absent;  // constant ids of the shader made
    };
    const Step steps[] = {
        {0, {33, 52}, {}},      {1, {32}, {33}},      {2, {31}, {32}},  {3, {16, 52}, {31}},
        {4, {15}, {16, 31}},    {5, {6, 52}, {15}},   {6, {6}, {52, 4}}, {7, {}, {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.refusals);
        Dx9ShaderCacheDestroy(cache);
        cache = Dx9ShaderCacheCreate(device);
        PlatD3dInjectClear();
        for (uint32_t k = 1; k <= s.refusals; ++k)
            PlatD3dInject("CreateVertexShader", k, E_FAIL);
        LogCapture log;
        IDirect3DVertexShader9 *shader = Get(key);
        EXPECT_EQ(Count(log.Take(), kReducing), s.refusals);
        EXPECT_EQ(shader == nullptr, s.refusals == 7);
        const std::set<uint32_t> ids = Ids(map);
        EXPECT_EQ(ids.size() * 2, map->count) << "only the last attempt's constants";
        for (uint32_t id : s.present)
            EXPECT_TRUE(ids.count(id)) << id;
        for (uint32_t id : s.absent)
            EXPECT_FALSE(ids.count(id)) << id;
        // The variant keeps the key it was asked with: the answer comes back
        // without another attempt.
        PlatD3dInjectClear();
        PlatD3dInject("CreateVertexShader", 0, E_FAIL);
        EXPECT_EQ(Get(key), shader);
        EXPECT_EQ(log.Take(), "");
    }
    // Fog mode 2 without lights has nothing to reduce: one attempt.
    LogCapture log;
    EXPECT_EQ(Get(0x80 | 0x100), nullptr);
    EXPECT_EQ(Count(log.Take(), kReducing), 1u);
}

// Programs beyond vs_1_1's instruction slots, and programs whose named
// constants would reach the bone rows, are reduced until one can be made.
TEST_F(Dx9ShadCacheTest, OversizeProgramsAreReducedUntilTheDeviceTakesThem) {
    struct Case {
        const char *name;
        uint32_t key, fvf;
        std::vector<uint32_t> words;
        uint32_t refusedByDevice;
    };
    const Case cases[] = {
        {"more than 128 slots", 0x300 | 7 | 7 << 3 | 0x40, kXyzNormal, {}, 1},
        {"named constants past register 52",
         0x100 | 7 | 7 << 3 | 0x40,
         kXyzNormal | 7 << 8,
         {0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_NE(Get(c.key, c.fvf, c.words), nullptr);
        EXPECT_GE(Count(log.Take(), kReducing), 1u);
        EXPECT_FALSE(Ids(map).count(37)) << "the seventh point light went";
        EXPECT_EQ(!refusals.empty(), c.refusedByDevice == 1);
        refusals.clear();
    }
}

TEST_F(Dx9ShadCacheTest, KeysCompareOnlyTheirSignificantWords) {
    const uint32_t words[8] = {0x0, 0x1, 0x39, 0x77, 0x55, 0x66, 0x88, 0x99};
    const Dx9ConstantMap *first = nullptr;
    IDirect3DVertexShader9 *a = Dx9ShaderCacheGet(cache, &first, kDx9ShadGenerated, 0x80, kXyzNormal | 2 << 8, 2,
                                                  words, 14);
    const uint32_t other[8] = {0x0, 0x1, 0x12345, 0x7, 0, 0, 0, 0};
    const Dx9ConstantMap *second = nullptr;
    EXPECT_EQ(Dx9ShaderCacheGet(cache, &second, kDx9ShadGenerated, 0x80, kXyzNormal | 2 << 8, 2, other, 14), a);
    EXPECT_EQ(second, first);
    EXPECT_NE(Dx9ShaderCacheGet(cache, &second, kDx9ShadGenerated, 0x80, kXyzNormal | 2 << 8, 3, words, 14), a);
    EXPECT_EQ(Variants(), 2u);
    // A precompiled program's key is its index alone.
    const std::vector<uint32_t> record = Record(kVertexProgram, {0x40000}, {"worldViewProjection"});
    const uint32_t index = Dx9ShaderProgramAdd(cache, AsRecord(record));
    IDirect3DVertexShader9 *p = Get(0x80, kXyzNormal, {}, index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Get(0x1234, 0x2, {1, 2}, index), p);
    EXPECT_EQ(Variants(), 3u);
    // Its variants go with the program.
    Dx9ShaderProgramRelease(cache, index);
    EXPECT_EQ(Variants(), 2u);
}

TEST_F(Dx9ShadCacheTest, ProgramsAreStoredOnceByContentAndTheirIndicesReused) {
    const std::vector<uint32_t> shared = Record(PixelProgram(0), {0x10000}, {"tint"});
    const std::vector<uint32_t> copy = shared;  // another material's record, same content
    const uint32_t index = Dx9ShaderProgramAdd(cache, AsRecord(shared));
    EXPECT_EQ(Dx9ShaderProgramAdd(cache, AsRecord(copy)), index);
    EXPECT_EQ(cache->programs.data[index]->refCount, 2u);
    const Dx9ShaderRecord *stored = cache->programs.data[index]->record;
    EXPECT_NE(stored, AsRecord(shared)) << "a private copy";
    EXPECT_EQ(Disassemble(Dx9ShaderRecordTokens(stored), stored->tokenCount), "ps_1_1\nmov r0, c0\nend\n");
    EXPECT_STREQ(Dx9ShaderRecordName(stored, 0), "tint");
    const std::vector<uint32_t> renamed = Record(PixelProgram(0), {0x10000}, {"tinT"});
    EXPECT_NE(Dx9ShaderProgramAdd(cache, AsRecord(renamed)), index) << "names are content";
    Dx9ShaderProgramRelease(cache, index);
    const Dx9ConstantMap *pixelMap = nullptr;
    IDirect3DPixelShader9 *ps = Dx9ShaderProgramGetPixel(cache, &pixelMap, index);
    ASSERT_NE(ps, nullptr) << "one release keeps it";
    EXPECT_EQ(Dx9ShaderProgramGetPixel(cache, &pixelMap, index), ps) << "made once";
    Dx9ShaderProgramRelease(cache, index);
    EXPECT_EQ(cache->programs.data[index], nullptr);

    // Indices 0..6 (0 free again, 1 taken above): releasing 5, then 2,
    // gives 2 to the next new program, then 5.
    std::vector<std::vector<uint32_t>> records;
    for (uint32_t n = 1; n < 7; ++n)
        records.push_back(Record(PixelProgram(n), {}, {}));
    std::vector<uint32_t> indices;
    for (const auto &r : records)
        indices.push_back(Dx9ShaderProgramAdd(cache, AsRecord(r)));
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 2, 3, 4, 5, 6}));
    Dx9ShaderProgramRelease(cache, 5);
    Dx9ShaderProgramRelease(cache, 2);
    const std::vector<uint32_t> next = Record(PixelProgram(7), {}, {});
    EXPECT_EQ(Dx9ShaderProgramAdd(cache, AsRecord(next)), 2u);
    EXPECT_EQ(Dx9ShaderProgramAdd(cache, AsRecord(records[4])), 5u) << "the same content is new again once freed";
}

// A program's constants come out sorted by id: built-in names by their
// fixed ids, others as the core numbers them (from 54 on).
TEST_F(Dx9ShadCacheTest, ProgramConstantMapsAreSortedById) {
    const std::vector<uint32_t> first = Record(PixelProgram(0), {0x10000}, {"alpha"});
    const std::vector<uint32_t> second =
        Record(PixelProgram(1), {0x20001, 0x10003, 0x40004}, {"beta", "alpha", "grWorldViewProj"});
    const Dx9ConstantMap *m = nullptr;
    Dx9ShaderProgramGetPixel(cache, &m, Dx9ShaderProgramAdd(cache, AsRecord(first)));
    ASSERT_EQ(m->count, 2u);
    const uint32_t alpha = m->data[0];
    EXPECT_GE(alpha, 54u);
    EXPECT_EQ(m->data[1], 0x10000u);
    Dx9ShaderProgramGetPixel(cache, &m, Dx9ShaderProgramAdd(cache, AsRecord(second)));
    EXPECT_EQ(std::vector<uint32_t>(m->data, m->data + m->count),
              (std::vector<uint32_t>{5, 0x40004, alpha, 0x10003, alpha + 1, 0x20001}));
}

}  // namespace
