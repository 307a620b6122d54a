// The Props chunk: the expansion of the compact form against the python
// model written from the chunk's description (tests/worldgen/props.py), the
// import of the full form, and the malformed chunks both refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Path/PathApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Chunk bytes written here: the records are short and each test shows the
// fields it changes.
// ---------------------------------------------------------------------------
struct W {
    Bytes b;
    W &U8(uint32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    W &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    W &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    W &F32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    W &Raw(const Bytes &r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
    // A full-form record.
    W &Rec(uint32_t tag, const Bytes &payload) { return U8(tag).U32(uint32_t(payload.size())).Raw(payload); }
};

// One full placement record with its own points.
Bytes FullPlacement(uint16_t name, Vec3 pos, float scale, uint8_t flags, const std::vector<Vec2> &points = {},
                    Vec3 forward = {0, 1, 0}, float radius = 0.0f) {
    W w;
    w.U16(name).F32(pos.x).F32(pos.y).F32(pos.z).F32(0).F32(0).F32(-1);
    w.F32(forward.x).F32(forward.y).F32(forward.z).F32(scale).F32(radius).U8(flags).U8(uint32_t(points.size()));
    for (const Vec2 &p : points)
        w.F32(p.x).F32(p.y);
    return w.b;
}

struct FullChunk {
    uint8_t version = 17;
    std::vector<Bytes> placements;
    Bytes pathPoints, owners, links;  // the tables' records
    uint32_t pathCount = 0, ownerCount = 0, linkCount = 0;
    std::vector<std::pair<uint16_t, uint16_t>> ids;
    bool textures = false;
    uint8_t textureByte = 0;
    std::vector<std::pair<uint16_t, uint16_t>> textureRows;

    Bytes Build() const {
        W w;
        w.U32(kPrMagic).U8(version);
        W p;
        p.U16(uint32_t(placements.size()));
        for (const Bytes &r : placements)
            p.Raw(r);
        w.Rec(0, p.b);
        w.Rec(1, W().U32(pathCount).Raw(pathPoints).b);
        w.Rec(2, W().U32(ownerCount).Raw(owners).b);
        w.Rec(3, W().U32(linkCount).Raw(links).b);
        W i;
        i.U16(uint32_t(ids.size()));
        for (auto [id, ordinal] : ids)
            i.U16(id).U16(ordinal);
        w.Rec(4, i.b);
        if (textures) {
            W t;
            t.U8(textureByte).U16(uint32_t(textureRows.size()));
            for (auto [ordinal, name] : textureRows)
                t.U16(ordinal).U16(name);
            w.Rec(6, t.b);
        }
        return w.Rec(0xff, {}).b;
    }
};

// A closed dependency list.
std::u16string Deps(const std::vector<std::u16string> &names) {
    std::u16string list;
    for (const std::u16string &n : names)
        list += n + u'\0';
    return list + u'\0';
}

const MapParams kSettings{{-6144.0f, -6144.0f, 6144.0f, 6144.0f}, 0, {0, 0, 0, 0}};

PrProps *Load(const Bytes &chunk, const std::u16string &deps, uint32_t keep = 0) {
    return PrLoad(&kSettings, chunk.data(), uint32_t(chunk.size()), deps.c_str(), keep);
}

struct Loaded {
    explicit Loaded(PrProps *p) : props(p) {}
    ~Loaded() {
        if (props)
            PrDestroy(props);
    }
    PrProps *props;
};

Bytes ReadBytes(const std::string &path) {
    const std::string s = ReadWholeFile(path);
    return Bytes(s.begin(), s.end());
}

float F32At(const Bytes &b, size_t at) {
    return LeF32(b.data() + at);
}

// The two full chunks are equal; up and forward, which go through sin and
// cos, within a few units of the last place.
void ExpectSameFullChunk(const Bytes &got, const Bytes &want) {
    ASSERT_GE(got.size(), 12u);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(Bytes(got.begin(), got.begin() + 12), Bytes(want.begin(), want.begin() + 12));
    const uint32_t count = LeU16(want.data() + 10);
    size_t at = 12;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("placement " + std::to_string(i));
        ASSERT_LE(at + kPrFullRecord, want.size());
        for (size_t k = 0; k < kPrFullRecord; ++k) {
            const bool rotation = k >= 14 && k < 38;
            if (!rotation && got[at + k] != want[at + k]) {
                ADD_FAILURE() << "byte " << k << " of the record: " << int(got[at + k]) << " against "
                              << int(want[at + k]);
                break;
            }
        }
        for (size_t k = 14; k < 38; k += 4)
            EXPECT_NEAR(F32At(got, at + k), F32At(want, at + k), 4e-7f) << "float at " << k;
        const size_t points = size_t(want[at + 47]) * 8;
        EXPECT_EQ(Bytes(got.begin() + long(at + 48), got.begin() + long(at + 48 + points)),
                  Bytes(want.begin() + long(at + 48), want.begin() + long(at + 48 + points)));
        at += kPrFullRecord + points;
    }
    // Path points, plane owners, links, ids, textures and the end: exact.
    EXPECT_EQ(Bytes(got.begin() + long(at), got.end()), Bytes(want.begin() + long(at), want.end()));
}

// Runs the python model once for the whole suite.
class PropModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/worldgen/props.py") + " " + s_dir->Path());
        s_status = run.status;
        s_output = run.output;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_status, 0) << s_output; }

    static std::u16string CaseDeps(int n) {
        std::ifstream in(s_dir->Path() + "/case" + std::to_string(n) + ".names");
        std::vector<std::u16string> names;
        for (std::string line; std::getline(in, line);)
            names.push_back(ProgramPath(s_dir->Path() + "/" + line));
        return Deps(names);
    }
    static Bytes CaseFile(int n, const char *suffix) {
        return ReadBytes(s_dir->Path() + "/case" + std::to_string(n) + suffix);
    }

    static TempDir *s_dir;
    static int s_status;
    static std::string s_output;
};

TempDir *PropModel::s_dir = nullptr;
int PropModel::s_status = -1;
std::string PropModel::s_output;

int Bloat(const Bytes &compact, const std::u16string &deps, CArray<uint8_t> *out, MsProgress *progress = nullptr) {
    return PrBloat(compact.data(), uint32_t(compact.size()), deps.empty() ? nullptr : deps.c_str(), progress, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Expansion.
// ---------------------------------------------------------------------------
// The cases: codes 0 and 255, angles (0, 0, 0), a path point (-3, 5) at
// (100.5, 200.25); shapes turned, scaled and shared by two props (planes
// renumbered after the first prop's), a prop whose shape is not used, a
// model with no shape and one with no file, version 18 input, ids and
// textures; sixty props over the codes; a deck with a seed and a link.
TEST_F(PropModel, CompactChunksExpandToTheModelsFullChunks) {
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        LogCapture log;  // the model file that does not exist is logged
        CArray<uint8_t> out;
        ASSERT_EQ(Bloat(CaseFile(n, ".compact"), CaseDeps(n), &out), 1);
        ExpectSameFullChunk(Bytes(out.begin(), out.end()), CaseFile(n, ".full"));
    }
}

TEST_F(PropModel, TheDocumentedCodesDecodeExactly) {
    CArray<uint8_t> out;
    ASSERT_EQ(Bloat(CaseFile(0, ".compact"), CaseDeps(0), &out), 1);
    const Bytes full(out.begin(), out.end());
    EXPECT_EQ(full[4], 17);
    const size_t first = 12;
    // Scale code 0; angles (0, 0, 0): up (0, 0, -1), forward (0, 1, 0).
    EXPECT_EQ(F32At(full, first + 38), 0.0078125f);
    const float want[6] = {0, 0, -1, 0, 1, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(F32At(full, first + 14 + 4 * k), want[k]) << k;
    // The path point (-3, 5) of the prop at (100.5, 200.25).
    EXPECT_EQ(F32At(full, first + 48), 97.5f);
    EXPECT_EQ(F32At(full, first + 52), 205.25f);
    // Scale code 255.
    EXPECT_NEAR(F32At(full, first + 56 + 38), 1.99222f, 1e-5f);
}

// The expanded chunk is what the import reads with its path tables.
TEST_F(PropModel, AnExpandedChunkImportsWithThePathTablesOnlyWhenKept) {
    CArray<uint8_t> out;
    LogCapture log;
    ASSERT_EQ(Bloat(CaseFile(1, ".compact"), CaseDeps(1), &out), 1);
    const Bytes full(out.begin(), out.end());
    const std::u16string deps = CaseDeps(1);
    Loaded dropped(Load(full, deps, 0)), kept(Load(full, deps, 1));
    ASSERT_TRUE(dropped.props && kept.props);
    EXPECT_EQ(dropped.props->pathPoints.count + dropped.props->planeOwners.count + dropped.props->links.count, 0u);
    // The tables' counts as written (tags 1, 2, 3 follow the placements).
    size_t at = 5;
    at += 5 + LeU32(full.data() + at + 1);
    const uint32_t points = LeU32(full.data() + at + 5);
    at += 5 + LeU32(full.data() + at + 1);
    const uint32_t owners = LeU32(full.data() + at + 5);
    at += 5 + LeU32(full.data() + at + 1);
    const uint32_t links = LeU32(full.data() + at + 5);
    ASSERT_GT(points, 0u);
    ASSERT_GT(owners, 0u);
    ASSERT_GT(links, 0u);
    EXPECT_EQ(kept.props->pathPoints.count, points);
    EXPECT_EQ(kept.props->planeOwners.count, owners);
    EXPECT_EQ(kept.props->links.count, links);
    EXPECT_EQ(kept.props->props.count, 5u);
    // Two props of the bridge: the second's planes follow the first's.
    const PrPathPoint *p = kept.props->pathPoints.data;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < points; ++i)
        highest = p[i].plane > highest ? p[i].plane : highest;
    EXPECT_EQ(highest, 6u);
    EXPECT_EQ(owners, 7u);
    const uint16_t *o = kept.props->planeOwners.data;
    EXPECT_EQ(std::vector<uint16_t>(o, o + 7), (std::vector<uint16_t>{0, 0, 0, 0, 1, 1, 1}));
}

TEST(PropBloat, MalformedCompactChunksFail) {
    // A valid chunk of one prop without a model shape, written here.
    W good;
    good.U32(kPrMagic).U8(17).U8(0).U16(1).U16(0).F32(1).F32(2).F32(3).U8(0).U8(0).U8(0).U8(10).U8(0).U8(1);
    good.U16(0xfffd).U16(5).U8(4).U16(1).U16(3).U16(0).U8(6).U8(0).U16(0).U8(0xff);
    const std::u16string deps = Deps({u"no_such_model.col"});
    LogCapture log;
    {
        CArray<uint8_t> out;
        ASSERT_EQ(Bloat(good.b, deps, &out), 1);
    }
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good.b;
        b[at] = value;
        return b;
    };
    struct Case {
        const char *what;
        Bytes chunk;
    };
    std::vector<Case> cases = {
        {"magic", with(0, 0x93)},
        {"version 16", with(4, 16)},
        {"version 19", with(4, 19)},
        {"placements tag", with(5, 1)},
        {"name index past the list", with(8, 1)},
        {"point count past the end", with(27, 200)},
        {"ids tag", with(32, 5)},
        {"id count past the end", with(34, 0xff)},
        {"texture byte not 0", with(40, 1)},
        {"texture count past the end", with(41, 1)},
        {"end tag", with(43, 0xfe)},
        {"no dependency list", good.b},
    };
    // Every proper prefix lacks the end at least.
    for (size_t n = 1; n < good.b.size(); ++n)
        cases.push_back({"cut", Bytes(good.b.begin(), good.b.begin() + long(n))});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.chunk.size()));
        CArray<uint8_t> out;
        EXPECT_EQ(Bloat(c.chunk, std::string(c.what) == "no dependency list" ? u"" : deps, &out), 0);
    }
    CArray<uint8_t> out;
    EXPECT_ASSERTS(PrBloat(nullptr, 4, nullptr, nullptr, &out));
    EXPECT_ASSERTS(PrBloat(good.b.data(), 0, nullptr, nullptr, &out));
    EXPECT_ASSERTS(PrBloat(good.b.data(), uint32_t(good.b.size()), nullptr, nullptr, nullptr));
}

TEST(PropBloat, VersionEighteenAndNoTexturesExpandToVersionSeventeen) {
    W w;
    w.U32(kPrMagic).U8(18).U8(0).U16(0).U8(4).U16(0).U8(0xff);
    CArray<uint8_t> out;
    ASSERT_EQ(Bloat(w.b, u"", &out), 1);  // no props: no list needed
    const Bytes want = FullChunk{}.Build();
    EXPECT_EQ(Bytes(out.begin(), out.end()), want);
}

// ---------------------------------------------------------------------------
// Import.
// ---------------------------------------------------------------------------
TEST(PropLoad, PlacementsIdsAndTexturesBecomeProps) {
    FullChunk c;
    c.version = 18;
    c.placements = {FullPlacement(1, {10, 20, -5}, 1.5f, 0x00, {{1, 2}, {3, 4}}, {1, 0, 0}, 12.0f),
                    FullPlacement(0, {-30, 40, 0}, 1.0f, 0x04), FullPlacement(1, {0, 0, 0}, 2.0f, 0x22)};
    c.ids = {{7, 1}, {9, 2}};
    c.textures = true;
    c.textureRows = {{0, 0}, {2, 5}, {0, 1}};  // the later row wins; index 5 is outside the list
    Loaded l(Load(c.Build(), Deps({u"a.mdl", u"B.mdl"})));
    ASSERT_TRUE(l.props);
    ASSERT_EQ(l.props->props.count, 3u);
    const IProps::Prop *p0 = l.props->props.data[0], *p1 = l.props->props.data[1], *p2 = l.props->props.data[2];
    EXPECT_EQ(p0->ordinal, 0u);
    EXPECT_EQ(p2->ordinal, 2u);
    EXPECT_EQ(p0->position.y, 20.0f);
    EXPECT_EQ(p0->forward.x, 1.0f);
    EXPECT_EQ(p0->up.z, -1.0f);
    EXPECT_EQ(p0->scale, 1.5f);
    // An id marks its prop addressed unless the prop's flags say otherwise.
    EXPECT_EQ(p0->idEntry, nullptr);
    EXPECT_EQ(p0->flags, 0u);
    ASSERT_TRUE(p1->idEntry);
    EXPECT_EQ(p1->idEntry->id, 7u);
    EXPECT_EQ(p1->flags, 0x04u);
    ASSERT_TRUE(p2->idEntry);
    EXPECT_EQ(p2->idEntry->ordinal, 2u);
    EXPECT_EQ(p2->flags, 0x32u);
    EXPECT_EQ(PrFindById(l.props, 9), 2u);
    EXPECT_EQ(PrFindById(l.props, 8), kPrNoProp);
    ASSERT_TRUE(p0->textureName);
    EXPECT_EQ(std::u16string(p0->textureName), u"B.mdl");
    EXPECT_EQ(p1->textureName, nullptr);
    EXPECT_EQ(p2->textureName, nullptr);
}

TEST(PropLoad, PathTablesAreKeptExactlyOnlyWhenAsked) {
    FullChunk c;
    c.placements = {FullPlacement(0, {0, 0, 0}, 1.0f, 0)};
    c.pathCount = 2;
    c.pathPoints = W().F32(5).F32(6).F32(-7).U32(3).U32(0x6).U16(4).U16(2)
                       .F32(8).F32(9).F32(0).U32(0).U32(0x2).U16(0).U16(0).b;
    c.ownerCount = 3;
    c.owners = W().U16(0).U16(0).U16(0).b;
    c.linkCount = 2;
    c.links = W().F32(5).F32(6).F32(8).F32(9).b;
    const Bytes chunk = c.Build();
    const std::u16string deps = Deps({u"m"});
    Loaded without(Load(chunk, deps, 0)), with(Load(chunk, deps, 1));
    ASSERT_TRUE(without.props && with.props);
    EXPECT_EQ(without.props->pathPoints.count + without.props->planeOwners.count + without.props->links.count, 0u);
    ASSERT_EQ(with.props->pathPoints.count, 2u);
    const PrPathPoint &p = with.props->pathPoints.data[0];
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.z, -7.0f);
    EXPECT_EQ(p.plane, 3u);
    EXPECT_EQ(p.flags, 6u);
    EXPECT_EQ(p.link, 4u);
    EXPECT_EQ(p.targetPlane, 2u);
    EXPECT_EQ(with.props->pathPoints.data[1].flags, 2u);
    EXPECT_EQ(with.props->planeOwners.count, 3u);
    ASSERT_EQ(with.props->links.count, 2u);
    EXPECT_EQ(with.props->links.data[1].y, 9.0f);
}

TEST(PropLoad, MalformedFullChunksFail) {
    FullChunk base;
    base.placements = {FullPlacement(0, {0, 0, 0}, 1.0f, 0, {{1, 1}}), FullPlacement(1, {1, 1, 1}, 1.0f, 0)};
    base.ids = {{3, 1}};
    base.textures = true;
    base.textureRows = {{1, 0}};
    const std::u16string deps = Deps({u"a", u"b"});
    {
        Loaded ok(Load(base.Build(), deps));
        ASSERT_TRUE(ok.props);
    }
    struct Case {
        const char *what;
        FullChunk chunk;
    };
    std::vector<Case> cases;
    auto add = [&](const char *what, auto change) {
        FullChunk c = base;
        change(c);
        cases.push_back({what, c});
    };
    add("version 16", [](FullChunk &c) { c.version = 16; });
    add("name index past the list", [](FullChunk &c) { c.placements[1][0] = 2; });
    add("own points past the record", [](FullChunk &c) { c.placements[0][47] = 2; });
    add("path points past the record", [](FullChunk &c) { c.pathCount = 1; });
    add("owners past the record", [](FullChunk &c) { c.ownerCount = 1; });
    add("links past the record", [](FullChunk &c) { c.linkCount = 1; });
    add("an id for no prop", [](FullChunk &c) { c.ids.push_back({4, 2}); });
    add("a texture for no prop", [](FullChunk &c) { c.textureRows.push_back({2, 0}); });
    add("texture record not starting with 0", [](FullChunk &c) { c.textureByte = 1; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(Load(c.chunk.Build(), deps));
        EXPECT_EQ(l.props, nullptr);
    }
    // Every proper prefix, and a chunk whose records come out of order.
    const Bytes whole = base.Build();
    for (size_t n = 1; n < whole.size(); ++n) {
        Loaded l(Load(Bytes(whole.begin(), whole.begin() + long(n)), deps));
        EXPECT_EQ(l.props, nullptr) << n;
    }
    Bytes swapped = whole;
    swapped[5] = 1;
    Loaded l(Load(swapped, deps));
    EXPECT_EQ(l.props, nullptr);
    EXPECT_ASSERTS(PrLoad(&kSettings, nullptr, 5, nullptr, 0));
    EXPECT_ASSERTS(PrLoad(&kSettings, whole.data(), 0, nullptr, 0));
}

// No props: the later records must still follow; no texture record is
// needed.
TEST(PropLoad, AnEmptyChunkImportsAndStillNeedsItsRecords) {
    FullChunk c;
    Loaded l(Load(c.Build(), u""));
    ASSERT_TRUE(l.props);
    EXPECT_EQ(l.props->props.count, 0u);
    Bytes cut = c.Build();
    cut.resize(12);  // header and an empty placements record only
    Loaded none(Load(cut, u""));
    EXPECT_EQ(none.props, nullptr);
}

// ---------------------------------------------------------------------------
// Through the map's expansion and load.
// ---------------------------------------------------------------------------
namespace {

// The generator's client map with its Props chunk and list replaced; without
// its Path chunk unless asked (most cases' pathing lines are the prop
// pathing build's fixtures, not walkable surfaces the pathing maps could be
// built from).
Bytes ClientMapWithProps(const Bytes &props, const std::u16string &deps, bool keepPath = false) {
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    for (const auto &[id, data] : SplitRiff(Generated("client19.stripped"))) {
        if ((id & 0xFFFFFF) == kMapChunkProps || (!keepPath && (id & 0xFFFFFF) == kMapChunkPath))
            continue;
        chunks.emplace_back(id, data);
    }
    std::vector<std::u16string> names;
    for (size_t at = 0; at < deps.size() && deps[at]; at += names.back().size() + 1)
        names.push_back(deps.c_str() + at);
    chunks.emplace_back(MapChunkMakeId(kMapChunkProps, kMapFormStripped), props);
    chunks.emplace_back(MapChunkMakeDependencyId(kMapChunkProps, kMapFormStripped), DependencyBytes(names));
    return RiffImage(3, chunks);
}

}  // namespace

TEST_F(PropModel, AMapExpandsItsPropsAndLoadsThem) {
    const Bytes compact = CaseFile(1, ".compact");
    const std::u16string deps = CaseDeps(1);
    LogCapture log;
    const Bytes image = ClientMapWithProps(compact, deps);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> full;
    ASSERT_EQ(MapDataBloat(u"m", uint32_t(image.size()), image.data(), kMapKindClient, kMapFormBloated, &progress,
                           &full, nullptr, nullptr),
              1)
        << log.Take();
    const Bytes fullImage(full.begin(), full.end());
    CArray<uint8_t> alone;
    ASSERT_EQ(Bloat(compact, deps, &alone), 1);
    EXPECT_EQ(SplitRiff(fullImage).at(MapChunkMakeId(kMapChunkProps, kMapFormBloated)),
              Bytes(alone.begin(), alone.end()));
    CMap *map = MapDataLoad(kMapKindClient, u"m", 0, full.count, full.data, &progress);
    ASSERT_TRUE(map) << log.Take();
    ASSERT_TRUE(map->props);
    EXPECT_EQ(PrGetCount(map->props), 5u);
    EXPECT_EQ(map->props->pathPoints.count, 0u);  // a client keeps no path tables
    MapDataDestroy(map);
}

// A model named by archive file id that no archive holds: the Props chunk
// is corrupt and the expansion stops.
TEST(PropBloat, AMapWhosePropsNameAMissingModelDoesNotExpand) {
    char16_t missing[3];
    FileIdToName(0xdb0ff, missing);
    W props;
    props.U32(kPrMagic).U8(17).U8(0).U16(1).U16(0).F32(0).F32(0).F32(0).U32(0x80000000).U8(0).U8(0);
    props.U8(4).U16(0).U8(0xff);
    LogCapture log;
    const Bytes image = ClientMapWithProps(props.b, Deps({std::u16string(missing, 2)}));
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> full;
    EXPECT_EQ(MapDataBloat(u"m", uint32_t(image.size()), image.data(), kMapKindClient, kMapFormBloated, &progress,
                           &full, nullptr, nullptr),
              0);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Prop FileExists: 000db0ff"), std::string::npos) << lines;
    EXPECT_NE(lines.find("corrupt chunk 'Props Stripped Data'"), std::string::npos) << lines;
}

// A deck prop on the generated map's walkable ground: the expansion builds
// the ground and the deck as two pathing maps joined by the deck's east
// side, and a route from the ground's seed climbs onto the deck.
TEST_F(PropModel, AMapWithAPathableDeckGivesARouteOntoIt) {
    const Bytes image = ClientMapWithProps(CaseFile(3, ".compact"), CaseDeps(3), true);
    LogCapture log;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> full;
    ASSERT_EQ(MapDataBloat(u"m", uint32_t(image.size()), image.data(), kMapKindClient, kMapFormBloated, &progress,
                           &full, nullptr, nullptr),
              1)
        << log.Take();
    CMap *map = MapDataLoad(kMapKindClient, u"m", 0, full.count, full.data, &progress);
    ASSERT_TRUE(map) << log.Take();
    ASSERT_TRUE(map->path);
    EXPECT_EQ(PathMapCount(map->path), 2u);
    EXPECT_EQ(PathFindPropMap(map->path, 0, 0), 1u);
    MapSetCurrent(map);
    const MapPoint from{-2640, 2640, 0}, to{-2890, 2480, 1};
    MapPathPoint points[32];
    uint32_t count = 0;
    MapFindPath(from, to, 0, 32, &count, points);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(points[count - 1].point.plane, 1u);
    EXPECT_NEAR(points[count - 1].point.x, to.x, 0.5f);
    EXPECT_NEAR(points[count - 1].point.y, to.y, 0.5f);
    // The route steps onto the deck through its east side.
    bool crossed = false;
    for (uint32_t i = 0; i < count; ++i)
        crossed = crossed || (points[i].point.plane == 1 && std::fabs(points[i].point.x + 2830.0f) < 1.0f &&
                              points[i].point.y >= 2420.0f && points[i].point.y <= 2540.0f);
    EXPECT_TRUE(crossed);
    MapSetCurrent(nullptr);  // frees the map
}
