// Cloth expansion: every case of mdl_cloth_model.py (capes with and
// without bending edges and lock weights, a record without a reduced level,
// an island that loses its reduced level, each malformed record) is
// expanded and compared with the python model given the reducer's list; the
// validation's cases; a cloth block inside a compact mesh chunk, valid and
// malformed, through the whole expansion.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two digits make one byte, so "0aff" gives 10 and 255. An odd last digit is dropped and an empty
// string gives no bytes.
Bytes FromHex(const std::string &hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Hex(const Bytes &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The reducer's list for each record of a block that wants a reduced level
// ("-" otherwise), with the arguments the expansion is specified to pass:
// target a sixth of the indices, the locked vertices 0..L-1, weights 100.
std::string ReducedLists(const Bytes &block) {
    // Only blocks that expanded come here, and Expand has already required the 8-byte head, so the
    // subtraction cannot wrap.
    std::string out;
    ByteReader in(block.data() + 8, block.size() - 8);
    for (uint32_t r = 0, n = LeU32(block.data() + 4); r < n && in.Has(31); ++r) {
        const uint8_t *h = in.Take(31);
        const uint32_t flags = h[12], sets = h[19], V = LeU16(h + 20), I = LeU32(h + 22), L = LeU16(h + 26);
        // Two coordinate sets give a stride of 12 + 16 = 28 bytes. With flag 0x40 there is one
        // 4-byte word per vertex, without it one per locked vertex.
        const uint32_t stride = 12 + 8 * sets, words = (flags & 0x40) ? V : L;
        // The first count is widened before the sum, so the addition and the multiplication run in
        // 64 bits and large counts cannot wrap to a small skip.
        const uint64_t skip = 4 * (uint64_t(LeU32(h)) + LeU32(h + 4) + words);
        const uint8_t *vertices = in.Has(skip) ? (in.Skip(skip), in.Take(uint64_t(V) * stride)) : nullptr;
        const uint8_t *indexBytes = vertices ? in.Take(2 * uint64_t(I)) : nullptr;
        // The 36-byte and 3-byte entries play no part in the reduction, but they must be taken to
        // bring the reader to the next record's head. A record cut short ends the walk, since the
        // start of the next one is then unknown.
        if (!indexBytes || !in.Take(36 * uint64_t(h[28]) + 3 * uint64_t(LeU16(h + 29))))
            break;
        std::vector<uint16_t> indices(I);
        // The adjacency and the reducer see a record only when it has whole triangles, at least
        // one locked and one free vertex and no 0x2 flag. The loop below adds that every index is
        // under V.
        bool sound = V && I && I % 3 == 0 && L && L < V && sets <= 8 && !(flags & 0x2);
        for (uint32_t i = 0; i < I; ++i) {
            indices[i] = LeU16(indexBytes + 2 * i);
            sound = sound && indices[i] < V;
        }
        // The separator is written before the record is judged, so items keep the records' order
        // and number even where one is only a dash.
        out += r ? " " : "";
        if (!sound) {
            out += "-";
            continue;
        }
        MeshAdjacency adjacency;
        MeshAdjacencyBuild(stride, V, MeshAdjacencyInput{vertices, I, indices.data(), 0.1f, &adjacency});
        std::vector<uint16_t> locked(L);
        for (uint32_t v = 0; v < L; ++v)
            locked[v] = uint16_t(v);
        // The mask sets one format bit per coordinate set from bit 8 upwards: one set gives 0x100,
        // two give 0x300.
        const MeshReduceInput input{GR_FVF_POSITION | (((1u << sets) - 1) << 8), V, vertices, I, indices.data(), L,
                                    locked.data(), &adjacency, 100.0f, 100.0f};
        CArray<uint16_t> list;
        MeshReduceCount(input, I / 6, &list);
        for (uint32_t i = 0; i < list.count; ++i)
            out += (i ? "," : "") + std::to_string(list.data[i]);
    }
    return out.empty() ? "-" : out;
}

struct ClothCase {
    std::string name;
    Bytes block;
};

std::vector<ClothCase> Cases(const TempDir &folder) {
    const std::string path = folder.Path() + "/cloth_cases.txt";
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_cloth_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " cases " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<ClothCase> out;
    std::ifstream in(path);
    std::string name, hex;
    // Fields are split at white space, so a case needs at least one byte: after an empty block the
    // next case's name would be read as its hex.
    while (in >> name >> hex)
        out.push_back({name, FromHex(hex)});
    return out;
}

// The head's first word is the number of bytes after the 8-byte head. The expansion gets pointers
// without a size, so this check has to come first: a block of 20 bytes may claim 12 but not 13.
bool Expand(const Bytes &block, Bytes *out) {
    if (block.size() < 8 || block.size() - 8 < LeU32(block.data()))
        return false;
    return MdlDecompCloth(block.data(), block.data() + 8, out);
}

TEST(MdlCloth, EveryCaseExpandsAsThePythonModelSaysAndEveryFaultIsRefused) {
    const TempDir folder;
    const std::vector<ClothCase> cases = Cases(folder);
    ASSERT_GE(cases.size(), 18u);
    const std::string resultsPath = folder.Path() + "/cloth_results.txt";
    std::ofstream results(resultsPath);
    for (const ClothCase &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Bytes out;
        const bool ok = Expand(c.block, &out);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: names beginning with "fault_" must fail and the others must expand.
        EXPECT_EQ(ok, c.name.rfind("fault_", 0) != 0);
        // A bar separates fields and a newline separates cases in the results file, so both are
        // blanked out of the log text.
        std::string lines = log.Take();
        for (char &ch : lines)
            ch = ch == '\n' || ch == '|' ? ' ' : ch;
        results << c.name << ' ' << Hex(c.block) << " | " << (ok ? "ok" : "fail") << " | " << Hex(out) << " | "
                << (ok ? ReducedLists(c.block) : std::string("-")) << " | " << lines << '\n';
    }
    // Closing flushes the stream; without it the script could read a file that lacks its last
    // lines.
    results.close();
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_cloth_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " check " + resultsPath);
    EXPECT_EQ(run.status, 0) << run.output;
    // The count in the reply has to match too, so a run that checked fewer lines than there are
    // cases does not pass.
    EXPECT_EQ(run.output, "ok " + std::to_string(cases.size()) + "\n");
}

// The fields the Part's own cases name, read from the expanded records.
TEST(MdlCloth, TheNamedCasesHoldInTheExpandedRecords) {
    const TempDir folder;
    for (const ClothCase &c : Cases(folder)) {
        Bytes out;
        if (c.name.rfind("fault_", 0) == 0 || !Expand(c.block, &out))
            continue;
        SCOPED_TRACE(c.name);
        const uint8_t *r = out.data();
        const uint32_t flags = r[12], V = LeU16(r + 20), L = LeU32(r + 26), F = LeU16(r + 34), E = LeU16(r + 36);
        const uint32_t a0 = LeU32(r), a1 = LeU32(r + 4), words = (flags & 0x40) ? V : L;
        const uint32_t stride = 12 + 8 * r[19], I = LeU32(r + 22), K = LeU32(r + 30);
        // In the first expanded record the weights follow the 46-byte head, the 4-byte words, the
        // vertices, the 16-bit indices and the 36-byte entries. The locked count takes four bytes
        // here against two in the compact head, so the later offsets differ from those in
        // ReducedLists.
        const uint8_t *weights = r + 46 + 4 * (a0 + a1 + words) + V * stride + 2 * I + 36 * K;
        const uint8_t *pairs = weights + 4 * F;
        // Locked vertices are 0 to L-1, so a second index of at least L proves one end free. With
        // L = 3 the pair (1, 3) passes and (0, 2) does not.
        for (uint32_t e = 0; e < E; ++e)
            EXPECT_GE(LeU16(pairs + 4 * e + 2), L) << "an edge between two locked vertices is held";
        if (c.name == "all_locked" || c.name == "no_reduced_flag" || c.name == "island") {
            EXPECT_TRUE(flags & 0x2) << "no reduced level";
        }
        if (c.name == "cape_bending") {
            EXPECT_FALSE(flags & 0x2);
            // Vertex 10 carries weight 255: some weight is exactly 1.
            bool one = false;
            // The comparison is exact on purpose: dividing by 256 instead of 255 would give about
            // 0.996 and fail.
            for (uint32_t w = 0; w < F; ++w)
                one = one || LeF32(weights + 4 * w) == 1.0f;
            EXPECT_TRUE(one) << "weight 255 gives 1.0";
        }
    }
}

TEST(MdlCloth, ValidationFindsUnreachableEdgesAndMissingLockedVertices) {
    // Two triangles sharing an edge, vertex 0 locked; a separate triangle.
    const std::vector<uint16_t> joined = {0, 1, 2, 2, 1, 3};
    // No index of the second triangle is locked or shared with the first, so nothing links it to
    // vertex 0. In the joined list vertex 3 is reached through 1 or 2.
    const std::vector<uint16_t> island = {0, 1, 2, 4, 5, 6};
    const struct Case {
        const char *what;
        std::vector<uint16_t> indices;
        uint32_t locked;
        uint32_t want;
        const char *message;
    } cases[] = {
        {"all reachable", joined, 1, 1, ""},
        {"two locked vertices", joined, 2, 1, ""},
        {"an island", island, 1, 0, "Cloth edge (4, 5) is not connected to a locked vertex."},
        {"a locked vertex outside the triangles", {1, 2, 3}, 1, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(MdlClothValidate(7, uint32_t(c.indices.size()), c.indices.data(), c.locked), c.want);
        const std::string text = log.Take();
        // An empty message in the table means that no edge may be reported at all, so the search
        // falls back to the words every edge message starts with and must not find them.
        const std::string want = *c.message ? c.message : "Cloth edge";
        EXPECT_EQ(text.find(want) != std::string::npos, *c.message != 0) << text;
    }
    const uint16_t three[3] = {0, 1, 2};
    // Each call breaks one precondition: whole triangles, at least one index, an index array, at
    // least one locked vertex.
    EXPECT_ASSERTS(MdlClothValidate(3, 4, three, 1));
    EXPECT_ASSERTS(MdlClothValidate(3, 0, three, 1));
    EXPECT_ASSERTS(MdlClothValidate(3, 3, nullptr, 1));
    EXPECT_ASSERTS(MdlClothValidate(3, 3, three, 0));
}

// A compact mesh chunk with only the two (empty) material sections and a
// cloth block.
Bytes MeshWithCloth(const Bytes &block) {
    Bytes m(48, 0);
    m[0] = 38;
    m[8] = 0x20;
    m.insert(m.end(), block.begin(), block.end());
    return m;
}

Bytes Riff2(uint32_t id, const Bytes &data) {
    Bytes out = {'f', 'f', 'v', 'r', 2};
    for (uint32_t v : {id, uint32_t(data.size())})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(MdlCloth, TheMeshChunkCarriesTheExpandedBlockOrIsReportedAndLeftOut) {
    const TempDir folder;
    const std::vector<ClothCase> cases = Cases(folder);
    for (const char *name : {"two_records", "fault_coincident", "fault_weight_on_locked"}) {
        SCOPED_TRACE(name);
        const Bytes *block = nullptr;
        for (const ClothCase &c : cases)
            block = c.name == name ? &c.block : block;
        ASSERT_TRUE(block);
        const Bytes file = Riff2(3000, MeshWithCloth(*block));
        HRiff in = RiffOpen(kRiffInPlace, uint32_t(file.size()), file.data());
        HRiff bloated = RiffCreate(2), collision = RiffCreate(2);
        LogCapture log;
        const int ok = MdlBloatChunks(u"cloth.mdl", in, bloated, collision);
        uint32_t size = 0;
        const uint8_t *mesh = static_cast<const uint8_t *>(RiffGetChunk(bloated, 4000, &size));
        Bytes records;
        // Expanding the block directly decides what the whole expansion must return, so the two
        // routes are held to the same verdict.
        const bool valid = Expand(*block, &records);
        EXPECT_EQ(ok, valid ? 1 : 0);
        if (valid) {
            ASSERT_TRUE(mesh);
            // The cloth block starts after 84 bytes of expanded mesh head; its own 8-byte head
            // puts the records at 92.
            ASSERT_EQ(size, 84 + 8 + records.size());
            EXPECT_EQ(LeU32(mesh + 84), records.size()) << "the head's first word: the bytes after it";
            EXPECT_EQ(LeU32(mesh + 88), 2u);
            EXPECT_EQ(Bytes(mesh + 92, mesh + size), records);
            // The loader reads the block back: one record per compact one.
            auto *record = new MdlMeshRecord{};
            EXPECT_EQ(MdlParseMesh(record, mesh, size), uint32_t(kMdlOk));
            EXPECT_EQ(record->clothRecords.size(), 2u);
            MdlEmptyMesh(record);
            delete record;
            RiffReleaseChunk(bloated, 4000);
        } else {
            EXPECT_TRUE(!mesh || size == 0) << "the failed chunk is left out";
            // A chunk that was handed out is released even when its size is 0, before the
            // containers are closed below.
            if (mesh)
                RiffReleaseChunk(bloated, 4000);
            EXPECT_NE(log.Take().find("Model Decomp failed on 'cloth.mdl' chunk 3000"), std::string::npos);
        }
        for (HRiff r : {in, bloated, collision})
            HandleClose(HandleOf(r));
    }
}

}  // namespace
