// The Zones chunk: the expansion of the compact form against the python
// writer of both forms (tests/worldgen/zones.py), the import of the full
// form, the definitions, and the malformed chunks both refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/ZnInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using IZones::DefEntry;
using IZones::Zone;
using IZones::ZoneDef;

// Checks ZnBloat, which turns a compact chunk into the full form, ZnImport, which turns a full
// chunk into zones, and ZnDefCreate with its table. Chunks come either from the python writer, as
// numbered case files, or from the small builders here, where W appends bytes and Full and Compact
// lay out the records. The builders' default fields give a chunk that imports, so a refusal can be
// put down to the one field a test changes. Names and Deps supply the dependency list that an
// import needs beside the chunk.
const MapRect kRect{-3072.0f, -3072.0f, 3072.0f, 3072.0f};

// ---------------------------------------------------------------------------
// Chunk bytes written here: each test shows the fields it changes.
// ---------------------------------------------------------------------------
struct W {
    Bytes b;
    // Keeps only the low eight bits, which U16 and U32 rely on when they pass shifted values.
    W &U8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first: 0x0804 is written as 04 08.
    W &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    W &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // Copies the bit pattern, so infinities and values that are not numbers reach the chunk
    // unchanged.
    W &F32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    W &Raw(const Bytes &r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
    // A record is a tag byte, a four-byte payload size and the payload, so an empty one takes 5
    // bytes. The offsets computed further down depend on this.
    W &Rec(uint32_t tag, const Bytes &payload) { return U8(tag).U32(uint32_t(payload.size())).Raw(payload); }
};

// Tests fill this by position, so the order of the fields matters: {90, 2, 0.25, 3, 2} is size 90,
// fade class 2, scale variation 0.25, noise 3 and two models.
struct EntryFields {
    float size = 50.0f;
    uint32_t fadeClass = 1;
    float scaleVariation = 0.0f;
    uint32_t noise = 0;
    uint32_t models = 1;
};

struct DefFields {
    uint32_t id = 1;
    std::vector<EntryFields> entries{EntryFields{}};
    std::u16string name;  // compact form only
};

// The n x 25 + m x 8 bytes of a definition's arrays.
Bytes DefArrays(const DefFields &d) {
    // The data is stored array by array, not entry by entry: all the fade classes, then all the
    // sizes, and so on. One entry with one model takes 25 + 8 = 33 bytes.
    W w;
    for (const EntryFields &e : d.entries)
        w.U32(e.fadeClass);
    for (const EntryFields &e : d.entries)
        w.F32(e.size);
    for (size_t i = 0; i < d.entries.size(); ++i)
        w.F32(10.0f);  // clearance
    for (size_t i = 0; i < d.entries.size(); ++i)
        w.F32(0.8f);  // density
    for (const EntryFields &e : d.entries)
        w.F32(e.scaleVariation);
    for (const EntryFields &e : d.entries)
        w.U8(e.noise);
    for (const EntryFields &e : d.entries)
        w.U32(e.models);
    uint32_t m = 0;
    for (const EntryFields &e : d.entries)
        m += e.models;
    // The choice values rise to 1 over all models of the definition, not per entry: two models
    // give 0.5 and 1.
    for (uint32_t k = 0; k < m; ++k)
        w.F32(float(k + 1) / float(m));
    for (uint32_t k = 0; k < m; ++k)
        w.U32(k * 3);
    return w.b;
}

// Goes into the definition's header and has to agree with the sum DefArrays makes, or the arrays
// would end somewhere other than the header says.
uint32_t ModelCount(const DefFields &d) {
    uint32_t m = 0;
    for (const EntryFields &e : d.entries)
        m += e.models;
    return m;
}

struct ZoneFields {
    uint32_t defId = 1;
    // A square of side 400, listed clockwise with y pointing up. The other zones built here run
    // the same way round.
    std::vector<Vec2> vertices{{0, 0}, {0, 400}, {400, 400}, {400, 0}};
    float height = 12.4f;
    uint32_t maskOffset = 0;
    // Minimum x and y, then maximum x and y. A cell takes two bits, so the 4 x 3 cells need one
    // byte per row, exactly the three mask bytes of FullFields.
    int32_t maskRect[4] = {0, 0, 4, 3};
};

struct FullFields {
    std::vector<DefFields> defs{DefFields{}};
    // A single zero is the count of a texture list with no entries.
    Bytes textures{0};
    std::vector<ZoneFields> zones{ZoneFields{}};
    Bytes masks = Bytes(3, 0xFF);
    uint32_t magic = kZnMagic;
    uint32_t version = kZnVersion;
    bool end = true;
};

Bytes Full(const FullFields &s) {
    W w;
    w.U32(s.magic).U32(s.version);
    // The payload is collected in its own writer because Rec puts the size ahead of the bytes.
    W defs;
    defs.U32(uint32_t(s.defs.size()));
    for (const DefFields &d : s.defs)
        defs.U32(d.id).U32(uint32_t(d.entries.size())).U32(ModelCount(d)).Raw(DefArrays(d));
    w.Rec(kZnTagDefinitions, defs.b).Rec(kZnTagGroundTextures, s.textures);
    W zones;
    zones.U32(uint32_t(s.zones.size()));
    for (const ZoneFields &z : s.zones) {
        // The 9 is the zone's seed byte. A zone takes 33 bytes plus 8 per vertex, so a triangle
        // takes 57.
        zones.U32(z.defId).U8(9).F32(z.height).U32(uint32_t(z.vertices.size()));
        for (const Vec2 &v : z.vertices)
            zones.F32(v.x).F32(v.y);
        zones.U32(z.maskOffset);
        for (int32_t r : z.maskRect)
            zones.U32(uint32_t(r));
    }
    w.Rec(kZnTagZones, zones.b).Rec(kZnTagMasks, s.masks);
    if (s.end)
        w.Rec(kMsChunkEndTag, {});
    return w.b;
}

// A dependency list of count generated names.
std::u16string Names(uint32_t count) {
    std::u16string out;
    for (uint32_t i = 0; i < count; ++i) {
        for (char c : "model" + std::to_string(i) + ".mdl")
            out += char16_t(c);
        // Each name carries its own terminator, and one more after the loop ends the list as an
        // empty name. A count of 0 leaves just that last terminator.
        out += u'\0';
    }
    out += u'\0';
    return out;
}

// The caller owns the result and passes it to ZnDestroy. The list contains embedded terminators,
// so it goes in as a pointer to its first name.
ZnZones *Import(const Bytes &chunk, const std::u16string &deps) {
    return ZnImport(kRect, 0, uint32_t(chunk.size()), chunk.data(), deps.c_str());
}

// Imports and destroys; 1 when the chunk imported.
int Imports(const Bytes &chunk, const std::u16string &deps) {
    ZnZones *zones = Import(chunk, deps);
    if (!zones)
        return 0;
    ZnDestroy(zones);
    return 1;
}

std::u16string Deps(const std::vector<std::u16string> &names) {
    std::u16string out;
    for (const std::u16string &n : names)
        out += n + u'\0';
    return out + u'\0';
}

// Runs the python writer once for the whole suite.
class ZnChunkModel : public ::testing::Test {
protected:
    // The writer's status and output are kept in statics, because a suite has one directory but a
    // new fixture object for each test.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/worldgen/zones.py") + " " + s_dir->Path());
        s_status = run.status;
        s_output = run.output;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // A failed writer stops each test here and shows its output, instead of leaving a puzzling
    // complaint about a missing case file.
    void SetUp() override { ASSERT_EQ(s_status, 0) << s_output; }

    static std::u16string CaseDeps(int n) {
        std::ifstream in(s_dir->Path() + "/case" + std::to_string(n) + ".names");
        std::vector<std::u16string> names;
        // One name per line, each char widened to one char16_t, which is right for ASCII names
        // only.
        for (std::string line; std::getline(in, line);)
            names.push_back(std::u16string(line.begin(), line.end()));
        return Deps(names);
    }
    static MapRect CaseRect(int n) {
        std::ifstream in(s_dir->Path() + "/case" + std::to_string(n) + ".rect");
        MapRect r{};
        in >> r.minX >> r.minY >> r.maxX >> r.maxY;
        return r;
    }
    static Bytes CaseFile(int n, const char *suffix) {
        return ReadFileBytes(s_dir->Path() + "/case" + std::to_string(n) + suffix);
    }

    static TempDir *s_dir;
    static int s_status;
    static std::string s_output;
};

TempDir *ZnChunkModel::s_dir = nullptr;
// Starts as a failure, so tests cannot pass SetUp on a writer that was never run.
int ZnChunkModel::s_status = -1;
std::string ZnChunkModel::s_output;

// Cases are numbered from 0 to 3, and the writer has to leave a full set of files for each.
constexpr int kCases = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Expansion and import of the generator's chunks.
// ---------------------------------------------------------------------------
TEST_F(ZnChunkModel, TheExpansionWritesTheWritersFullFormAndTheImportReadsIt) {
    for (int n = 0; n < kCases; ++n) {
        const Bytes compact = CaseFile(n, ".compact"), full = CaseFile(n, ".full");
        const MapRect rect = CaseRect(n);
        CArray<uint8_t> out;
        // The expansion is given the rectangle belonging to the case, and the import below gets
        // the same one.
        ASSERT_EQ(ZnBloat(rect, 0, uint32_t(compact.size()), compact.data(), &out), 1) << "case " << n;
        // Byte equality also means the writer's full file can stand for the expansion's output in
        // the import that follows.
        EXPECT_EQ(Bytes(out.data, out.data + out.count), full) << "case " << n;
        const std::u16string deps = CaseDeps(n);
        ZnZones *zones = ZnImport(rect, 0, uint32_t(full.size()), full.data(), deps.c_str());
        ASSERT_NE(zones, nullptr) << "case " << n;
        ZnDestroy(zones);
    }
}

// Case 1: definitions 1, 2 (given as 0) and 7; five zones, the fourth of
// 101 vertices; heights from the codes 0, 32768, 65535.
TEST_F(ZnChunkModel, TheImportKeepsTheDefinitionsAndZonesOfTheRecords) {
    const Bytes full = CaseFile(1, ".full");
    const std::u16string deps = CaseDeps(1);
    // Has to exist before the import, which logs both the skipped zone and the empty definition.
    LogCapture log;
    ZnZones *zones = ZnImport(kRect, 0, uint32_t(full.size()), full.data(), deps.c_str());
    ASSERT_NE(zones, nullptr);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Zone vertex count exceeded 100"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Zones: Zone id #7 has zero models"), std::string::npos) << lines;

    const ZnDefTable &defs = zones->defs;
    // Definitions sit in the slot of their own id, so a highest id of 7 makes eight slots, with
    // slot 0 and the unused ids among them.
    ASSERT_EQ(defs.defs.count, 8u);
    const ZoneDef *meadow = defs.defs.data[1], *rocks = defs.defs.data[2], *empty = defs.defs.data[7];
    ASSERT_TRUE(meadow && rocks && empty);
    EXPECT_EQ(meadow->name, nullptr) << "the full form has no names";
    ASSERT_EQ(meadow->count, 2u);
    EXPECT_EQ(meadow->entries[0].level, 0u);
    EXPECT_EQ(meadow->entries[1].level, 2u);
    EXPECT_EQ(meadow->entries[1].noiseType, 2u);
    EXPECT_EQ(meadow->entries[1].scaleVariation, 0.5f);
    EXPECT_EQ(meadow->entries[1].modelFlags[0], 0x804u);
    EXPECT_EQ(std::u16string(meadow->entries[0].names[1]), u"grass_b.tga");
    EXPECT_EQ(std::u16string(meadow->entries[1].names[0]), u"bush.mdl");
    ASSERT_EQ(rocks->count, 1u);
    EXPECT_EQ(rocks->entries[0].level, 4u);
    EXPECT_EQ(std::u16string(rocks->entries[0].names[2]), u"tree2.mdl");
    EXPECT_EQ(rocks->entries[0].choice[1], 0.6f);
    EXPECT_EQ(empty->count, 0u);

    const ZnPopulation &p = zones->population;
    ASSERT_EQ(p.zones.count, 4u) << "the zone of 101 vertices is skipped";
    EXPECT_EQ(p.zones.data[0]->def, meadow);
    EXPECT_EQ(p.zones.data[1]->def, rocks);
    EXPECT_EQ(p.zones.data[2]->def, nullptr) << "id 0 gives a zone without a definition";
    EXPECT_EQ(p.zones.data[3]->def, empty);
    // The count is of zones that hold the definition, and ZnDefPurge keeps a definition while it
    // is above 0.
    EXPECT_EQ(meadow->users, 1u);
    EXPECT_EQ(rocks->users, 1u);
    EXPECT_EQ(p.zones.data[0]->height, -25000.0f);
    EXPECT_EQ(p.zones.data[1]->height, 0.0f);
    EXPECT_EQ(p.zones.data[2]->height, 24999.0f) << "24999.236328125 taken to the nearest whole number";
    EXPECT_EQ(p.zones.data[0]->seed, 5u);
    EXPECT_EQ(p.zones.data[1]->seed, 255u);
    // Each zone lies in the partition by its bounds, and has its tree and mask.
    EXPECT_NE(p.zones.data[0]->entry.cellRect[2], 0);
    EXPECT_EQ(std::vector<int32_t>(p.zones.data[0]->maskRect, p.zones.data[0]->maskRect + 4),
              (std::vector<int32_t>{0, 0, 8, 5}));
    EXPECT_EQ(ZnZoneContainsPoint(&p, p.zones.data[0], {500.0f, 500.0f}), 1u);
    EXPECT_EQ(ZnZoneCellCoverage(&p, p.zones.data[0], 1, 2, 2), 3u);
    ZnDestroy(zones);
}

TEST_F(ZnChunkModel, EveryTruncatedChunkIsRefused) {
    for (int n = 0; n < kCases; ++n) {
        const Bytes compact = CaseFile(n, ".compact"), full = CaseFile(n, ".full");
        const std::u16string deps = CaseDeps(n);
        // The buffer keeps its whole length while the size passed in goes from 0 to one byte
        // short, so the size alone has to stop the reader, wherever the cut falls.
        for (size_t size = 0; size < compact.size(); ++size) {
            CArray<uint8_t> out;
            ASSERT_EQ(ZnBloat(kRect, 0, uint32_t(size), compact.data(), &out), 0) << "case " << n << " size " << size;
        }
        for (size_t size = 0; size < full.size(); ++size)
            ASSERT_EQ(ZnImport(kRect, 0, uint32_t(size), full.data(), deps.c_str()), nullptr)
                << "case " << n << " size " << size;
    }
}

// ---------------------------------------------------------------------------
// The compact form's own fields.
// ---------------------------------------------------------------------------
namespace {

Bytes Compact(const std::vector<DefFields> &defs, const std::vector<uint32_t> &heights) {
    W w;
    // The version is one byte here against four in the full form, which makes the header 5 bytes
    // instead of 8. The four bytes after the definitions tag, and after the zones tag below, stay
    // 0 where the full form has the payload size.
    w.U32(kZnMagic).U8(kZnVersion).U8(kZnTagDefinitions).U32(0).U32(uint32_t(defs.size()));
    for (const DefFields &d : defs) {
        w.U32(d.id);
        // The name is a run of 16-bit characters closed by a zero, so an unnamed definition still
        // has two bytes for it.
        for (char16_t c : d.name)
            w.U16(c);
        w.U16(0).U32(uint32_t(d.entries.size())).U32(ModelCount(d)).Raw(DefArrays(d));
    }
    w.Rec(kZnTagGroundTextures, {0});
    w.U8(kZnTagZones).U32(0).U32(uint32_t(heights.size()));
    for (uint32_t q : heights) {
        // Definition id 1, seed 3, the height code and a clockwise triangle. There are no mask
        // fields: the 20 bytes of mask offset and rectangle in the full form are added by the
        // expansion.
        w.U32(1).U8(3).U16(q).U32(3);
        w.F32(0).F32(0).F32(0).F32(300).F32(300).F32(0);
    }
    return w.Rec(kMsChunkEndTag, {}).b;
}

float HeightOf(const CArray<uint8_t> &full, uint32_t zone) {
    // Header, the definitions record (empty), the textures record, then the
    // zones record's count; each zone is 4 + 1 + 4 + 4 + 24 + 20 bytes.
    const uint32_t at = 8 + 5 + 4 + 6 + 5 + 4 + zone * 57 + 5;
    return LeF32(full.data + at);
}

}  // namespace

TEST(ZnChunk, ACompactDefinitionsNameIsDroppedByTheExpansion) {
    DefFields named, unnamed;
    named.name = u"heather";
    named.entries = {EntryFields{3.0f}, EntryFields{90.0f, 2, 0.25f, 3, 2}};
    // Both definitions have the same arrays, so the name is the only difference between the two
    // inputs.
    unnamed.entries = named.entries;
    CArray<uint8_t> a, b;
    const Bytes withName = Compact({named}, {}), withoutName = Compact({unnamed}, {});
    ASSERT_EQ(ZnBloat(kRect, 0, uint32_t(withName.size()), withName.data(), &a), 1);
    ASSERT_EQ(ZnBloat(kRect, 0, uint32_t(withoutName.size()), withoutName.data(), &b), 1);
    EXPECT_EQ(Bytes(a.data, a.data + a.count), Bytes(b.data, b.data + b.count));
}

TEST(ZnChunk, CompactHeightCodesGiveTheirHeightsAsFloats) {
    // The zones name definition 1 although none is written. The expansion copies ids without
    // looking them up; it is the import that refuses an id with no definition.
    const Bytes compact = Compact({}, {0, 32768, 65535});
    CArray<uint8_t> out;
    ASSERT_EQ(ZnBloat(kRect, 0, uint32_t(compact.size()), compact.data(), &out), 1);
    EXPECT_EQ(HeightOf(out, 0), -25000.0f);
    EXPECT_EQ(HeightOf(out, 1), 0.0f);
    // The three codes fit q x 50000 / 65536 - 25000. For 65535 that is about 24999.23706, and the
    // nearest float is 24999.236328125.
    EXPECT_EQ(HeightOf(out, 2), 24999.236328125f);
}

TEST(ZnChunk, MalformedCompactChunksAreRefused) {
    const Bytes good = Compact({DefFields{}}, {100});
    CArray<uint8_t> out;
    // The unchanged chunk has to expand first, or the refusals below would prove nothing.
    ASSERT_EQ(ZnBloat(kRect, 0, uint32_t(good.size()), good.data(), &out), 1);
    struct Case {
        const char *what;
        size_t at;
        uint8_t value;
    };
    // Offsets: header 5, tag 1, unused 4, count 4, definition (id 4, name 2,
    // n 4, m 4, 33 bytes), textures record 6, zones tag 1, unused 4, count 4,
    // the zone (def 4, seed 1, q 2, count 4 ...), end record 5.
    const Case cases[] = {
        {"a wrong magic", 0, 0x21},
        {"version 11", 4, 11},
        {"a definitions record of another tag", 5, 2},
        {"a textures record of another tag", 61, 3},
        {"a zones record of another tag", 67, 2},
        {"a zone of two vertices", 83, 2},
        {"a zone of more vertices than bytes", 84, 1},
        {"an end record of another tag", size_t(-5), 4},
    };
    for (const Case &c : cases) {
        Bytes bad = good;
        // The end record's offset, -5 as a size_t, is far beyond the chunk and selects the fifth
        // byte from the end, the tag of the closing record. The count case at 84 sets the second
        // byte of a count of 3, making it 259.
        bad[c.at < bad.size() ? c.at : bad.size() - 5] = c.value;
        CArray<uint8_t> o;
        EXPECT_EQ(ZnBloat(kRect, 0, uint32_t(bad.size()), bad.data(), &o), 0) << c.what;
    }
    Bytes nan = good;
    const float inf = std::numeric_limits<float>::infinity();
    // The zone's vertices start at 87, so 91 is the y of the first one.
    memcpy(&nan[91], &inf, 4);
    EXPECT_EQ(ZnBloat(kRect, 0, uint32_t(nan.size()), nan.data(), &out), 0) << "a vertex that is not finite";
}

// ---------------------------------------------------------------------------
// Import faults: data that a later step would take for granted.
// ---------------------------------------------------------------------------
TEST(ZnChunk, AValidHandMadeChunkImports) {
    ZnZones *zones = Import(Full(FullFields{}), Names(1));
    ASSERT_NE(zones, nullptr);
    // The 12.4 in the chunk is rounded to a whole number by the import.
    EXPECT_EQ(zones->population.zones.data[0]->height, 12.0f);
    EXPECT_EQ(ZnZoneCellCoverage(&zones->population, zones->population.zones.data[0], 0, 1, 1), 3u);
    ZnDestroy(zones);
}

TEST(ZnChunk, ImportRefusesWhatItCannotUse) {
    struct Case {
        const char *what = "";
        FullFields fields;
        uint32_t names = 1;
    };
    std::vector<Case> cases;
    // Each case starts from default fields that import and has its change applied at once, so
    // cases do not affect each other.
    const auto add = [&](const char *what, const std::function<void(FullFields &)> &change, uint32_t names = 1) {
        Case c;
        c.what = what;
        c.names = names;
        change(c.fields);
        cases.push_back(c);
    };
    add("a bad magic", [](FullFields &s) { s.magic = 1; });
    add("version 9", [](FullFields &s) { s.version = 9; });
    add("no end record", [](FullFields &s) { s.end = false; });
    add("fewer names than models", [](FullFields &s) { s.defs[0].entries[0].models = 2; });
    // One texture, name index 1, size code 3. With a single name in the list only index 0 exists.
    add("a texture name index past the names", [](FullFields &s) { s.textures = {1, 1, 0, 0, 0, 3}; });
    // Two textures and their two four-byte name indices, with nothing left for the size codes.
    add("texture size codes cut short", [](FullFields &s) { s.textures = {2, 0, 0, 0, 0, 0, 0, 0, 0}; });
    add("a zone naming an empty definition slot", [](FullFields &s) { s.zones[0].defId = 2; });
    add("a zone naming an id past the table", [](FullFields &s) { s.zones[0].defId = 900; });
    // Two names are supplied for the two models, so that the repeated id is the reason for the
    // refusal and not a shortage of names. The case of 257 models does the same.
    add("two definitions of one id", [](FullFields &s) { s.defs.push_back(s.defs[0]); }, 2);
    add("a definition id past the bounded table", [](FullFields &s) { s.defs[0].id = kZnMaxDefinitionId + 1; });
    add("a zone of two vertices", [](FullFields &s) { s.zones[0].vertices.resize(2); });
    add("a vertex that is not a number", [](FullFields &s) { s.zones[0].vertices[1].x = std::nanf(""); });
    add("a scale variation above 0.5", [](FullFields &s) { s.defs[0].entries[0].scaleVariation = 0.51f; });
    add("a negative scale variation", [](FullFields &s) { s.defs[0].entries[0].scaleVariation = -0.01f; });
    add("a scale variation that is not a number", [](FullFields &s) { s.defs[0].entries[0].scaleVariation = std::nanf(""); });
    add("noise type 5", [](FullFields &s) { s.defs[0].entries[0].noise = 5; });
    add("an entry of 257 models", [](FullFields &s) { s.defs[0].entries[0].models = 257; }, 257);
    // Offset 1 plus the three bytes of the mask ends at 4, one past the mask data.
    add("a mask past the mask bytes", [](FullFields &s) { s.zones[0].maskOffset = 1; });
    // Eight cells take two bytes a row, so three rows need 6 bytes and only 3 are there.
    add("a mask wider than its bytes", [](FullFields &s) { s.zones[0].maskRect[2] = 8; });
    add("a mask width not a multiple of 4", [](FullFields &s) { s.zones[0].maskRect[2] = 3; });
    add("a mask of negative height", [](FullFields &s) {
        s.zones[0].maskRect[1] = 3;
        s.zones[0].maskRect[3] = 0;
    });
    add("a mask of negative width", [](FullFields &s) {
        s.zones[0].maskRect[0] = 4;
        s.zones[0].maskRect[2] = 0;
    });
    // The width comes to 4294967288, which is -8 in 32 signed bits. It is a multiple of 4, so that
    // rule does not catch it first.
    add("a mask whose size wraps", [](FullFields &s) {
        s.zones[0].maskRect[0] = -0x7FFFFFFC;
        s.zones[0].maskRect[2] = 0x7FFFFFFC;
    });
    for (const Case &c : cases)
        EXPECT_EQ(Imports(Full(c.fields), Names(c.names)), 0) << c.what;
    // The limits themselves are accepted.
    FullFields edge;
    // Variation 0.5, noise 4 and 256 models are the highest values taken. The second entry shows
    // that an unlisted fade class and an entry without models are accepted too.
    edge.defs[0].entries = {EntryFields{50.0f, 1, 0.5f, 4, 256}, EntryFields{2.0f, 9, 0.0f, 0, 0}};
    edge.zones[0].maskRect[1] = edge.zones[0].maskRect[3] = 2;  // an empty mask
    EXPECT_EQ(Imports(Full(edge), Names(256)), 1);
}

TEST(ZnChunk, AZoneOfMoreThanOneHundredVerticesIsSkippedAndTheNextImports) {
    FullFields s;
    ZoneFields big;
    big.vertices.clear();
    // The last angle is 100 x 0.0622 = 6.22, just short of a full turn, so the outline does not
    // cross itself. The negative sign makes it clockwise.
    for (int i = 0; i < 101; ++i)
        big.vertices.push_back({float(std::cos(-i * 0.0622)) * 500.0f, float(std::sin(-i * 0.0622)) * 500.0f});
    big.maskRect[2] = 1;  // never read: the zone is skipped
    s.zones = {big, ZoneFields{}};
    LogCapture log;
    ZnZones *zones = Import(Full(s), Names(1));
    ASSERT_NE(zones, nullptr);
    EXPECT_NE(log.Take().find("Zone vertex count exceeded 100"), std::string::npos);
    ASSERT_EQ(zones->population.zones.count, 1u);
    EXPECT_EQ(zones->population.zones.data[0]->vertexCount, 4u);
    // Both zones name definition 1, but the skipped one must not be counted, or the definition
    // could never be purged.
    EXPECT_EQ(zones->defs.defs.data[1]->users, 1u);
    ZnDestroy(zones);
}

// ---------------------------------------------------------------------------
// Definitions.
// ---------------------------------------------------------------------------
namespace {

// Holds the arrays for one definition with exactly one model per entry. That is why Table::Create
// can pass N() both as the entry count and as the model count.
struct OneDef {
    std::vector<uint32_t> fadeClass, modelCount, flags;
    std::vector<float> size, clearance, density, sv, choice;
    std::vector<uint8_t> noise;
    std::vector<const char16_t *> names;

    // Without classes each entry gets fade class 1; a list of classes has to be as long as the
    // sizes.
    explicit OneDef(std::vector<float> sizes, std::vector<uint32_t> classes = {}) : size(sizes) {
        const size_t n = sizes.size();
        fadeClass = classes.empty() ? std::vector<uint32_t>(n, 1) : classes;
        modelCount.assign(n, 1);
        clearance.assign(n, 0.0f);
        density.assign(n, 1.0f);
        sv.assign(n, 0.0f);
        noise.assign(n, 0);
        choice.assign(n, 1.0f);
        flags.assign(n, 0);
        names.assign(n, u"tuft.mdl");
    }
    // Returns pointers into this object's vectors, so the object has to outlive the call that
    // reads them.
    ZnDefArrays Arrays() const {
        return ZnDefArrays{fadeClass.data(), size.data(),       clearance.data(), density.data(), sv.data(),
                           noise.data(),     modelCount.data(), choice.data(),    flags.data(),   names.data()};
    }
    uint32_t N() const { return uint32_t(size.size()); }
};

struct Table {
    ZnDefTable t;
    Table() { HashInitialize(&t.named, offsetof(ZoneDef, link), 64); }
    // The purge frees only definitions with no users, so a test that raises a count has to lower
    // it again before the table goes away.
    ~Table() {
        ZnDefPurge(&t);
        ArrayDestroy(&t.defs);
    }
    ZoneDef *Create(uint32_t id, const OneDef &d, const char16_t *name = nullptr) {
        return ZnDefCreate(&t, id, name, d.N(), d.N(), d.Arrays());
    }
};

}  // namespace

TEST(ZnDef, IdZeroTakesTheNextSlotAndAfterAPurgeTheLastFreedId) {
    Table table;
    const OneDef d({20.0f});
    ZoneDef *a = table.Create(0, d), *b = table.Create(0, d);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 1u);
    EXPECT_EQ(b->id, 2u);
    // Stands in for a zone that holds the definition, so the first purge may free only id 2.
    ++a->users;
    ZnDefPurge(&table.t);
    EXPECT_EQ(table.t.deleted, 1u);
    EXPECT_EQ(table.t.defs.data[2], nullptr);
    EXPECT_EQ(table.t.defs.data[1], a) << "a definition in use stays";
    --a->users;
    ZnDefPurge(&table.t);
    EXPECT_EQ(table.t.deleted, 2u);
    // The free ids form a stack: 2 went in at the first purge and 1 at the second, so 1 comes out
    // first, then 2, and only then the new id 3.
    ZoneDef *c = table.Create(0, d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 1u) << "freed ids are reused last freed first: 2 then 1";
    ZoneDef *e = table.Create(0, d);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, 2u);
    EXPECT_EQ(table.Create(0, d)->id, 3u);
}

TEST(ZnDef, TwoPurgedDefinitionsGiveTheirLastIdToTheNextOne) {
    Table table;
    const OneDef d({20.0f});
    table.Create(0, d);
    table.Create(0, d);
    ZnDefPurge(&table.t);
    // One purge goes through the slots in rising order, so id 2 is freed last and is handed out
    // first.
    EXPECT_EQ(table.Create(0, d)->id, 2u);
}

TEST(ZnDef, AnExplicitIdTakesItsSlotOnceAndLeavesTheFreeList) {
    Table table;
    const OneDef d({20.0f});
    table.Create(0, d);
    ZnDefPurge(&table.t);
    // Asking for a freed id by number also takes it off the free list; left there, it would be
    // offered again to a later id of 0 while its slot is occupied.
    ASSERT_TRUE(table.Create(1, d));
    EXPECT_EQ(table.Create(1, d), nullptr) << "an occupied slot";
    EXPECT_EQ(table.Create(0, d)->id, 2u) << "id 1 is no longer free";
    // The slot number is the id, so id 40 stretches the table to 41 slots.
    ASSERT_TRUE(table.Create(40, d));
    EXPECT_EQ(table.t.defs.count, 41u);
}

TEST(ZnDef, LevelsComeFromTheSizeAndFadeStartsFromTheLevelsDistance) {
    struct Case {
        float size;
        uint32_t fadeClass;
        uint32_t level;
        // The level's distance less the class's fade length, but at least half the distance. For
        // size 4 that is the larger of 1920 - 1000 = 920 and 960.
        float fadeStart;  // detail 1
    };
    const Case cases[] = {
        {4.0f, 1, 0, 960.0f},         // 1920: half the distance is more than 1920 - 1000
        {9.6f, 0, 1, 3916.0f},        // 9.6 is not above 9.6: level 1, 4416 - 500
        {19.1f, 1, 1, 3416.0f},
        {19.2f, 2, 2, 5296.0f},       // 7296 - 2000
        {76.7f, 7, 3, 11288.0f},      // any other class is 1000: 12288 - 1000
        {100.0f, 2, 4, 13360.0f},
        {5000.0f, 0, 4, 14860.0f},
    };
    std::vector<float> sizes;
    std::vector<uint32_t> classes;
    for (const Case &c : cases) {
        sizes.push_back(c.size);
        classes.push_back(c.fadeClass);
    }
    Table table;
    ZoneDef *def = table.Create(0, OneDef(sizes, classes));
    ASSERT_TRUE(def);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(def->entries[i].level, cases[i].level) << "size " << cases[i].size;
        EXPECT_EQ(def->entries[i].fadeStart, cases[i].fadeStart) << "size " << cases[i].size;
        // Each entry has one model, so entry i starts i names into the definition's shared name
        // array.
        EXPECT_EQ(def->entries[i].names, def->entries[0].names + i) << "consecutive slices";
    }
    // The detail is read when a definition is made and not afterwards: the fade starts checked
    // below still belong to detail 2 although it has been set back by then.
    ZnSetDetail(2);
    ZoneDef *detailed = table.Create(0, OneDef({4.0f, 100.0f}, {1, 2}));
    ZnSetDetail(0);
    EXPECT_EQ(ZnGetDetail(), 1u) << "0 is taken as 1";
    ASSERT_TRUE(detailed);
    EXPECT_EQ(detailed->entries[0].fadeStart, 6680.0f) << "level 0 at detail 2: 7680 - 1000";
    EXPECT_EQ(detailed->entries[1].fadeStart, 28720.0f) << "30720 - 2000";
}

TEST(ZnDef, DefinitionsWithoutModelsAreMadeWithAMessage) {
    LogCapture log;
    Table table;
    // No entries at all, so the array pointers handed over may be null. The definition is still
    // made, and the message gives its name, or its id when it has none.
    OneDef none({});
    EXPECT_TRUE(table.Create(0, none, u"Barren"));
    EXPECT_TRUE(table.Create(5, none));
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Zones: Zone definition Barren has zero models"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Zones: Zone id #5 has zero models"), std::string::npos) << lines;
}

TEST(ZnDef, NamedDefinitionsAreFoundByNameWithoutCase) {
    Table table;
    ZoneDef *def = table.Create(0, OneDef({20.0f}), u"Pine Wood");
    ASSERT_TRUE(def);
    EXPECT_EQ(HashFindNoCaseW(&table.t.named, &ZoneDef::name, u"pine wood"), def);
    ZnDefPurge(&table.t);
    // Purging also has to unlink the definition from the name table, or a lookup would reach freed
    // memory.
    EXPECT_EQ(HashFindNoCaseW(&table.t.named, &ZoneDef::name, u"pine wood"), nullptr);
}
