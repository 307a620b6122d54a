// Expansion of compact model files against the generator of
// tests/worldgen/model_compact.py, which writes every compact model together
// with the bloated and collision chunks its expansion must give (written
// from the file description alone): copied bytes and integers must match
// exactly, the decoded vectors, coordinates and rotations within 2 ulp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Ends in a slash, so callers append a relative name directly, as in WorldDir() +
// "models/rich.compact".
std::string WorldDir() {
    return std::string(VdWorldgenDir()) + "/";
}

// A file that cannot be opened gives an empty vector, not an error. Callers that would otherwise
// test nothing have to check for that themselves, as the expansion test does with
// ASSERT_FALSE(compact.empty()).
Bytes ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Searches again from one character past each hit, so overlapping matches count too. The tests
// compare the result with 1 to tell a message logged once from one that is missing or repeated.
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The chunks of a chunk file by id.
std::map<uint32_t, Bytes> Chunks(const Bytes &file) {
    std::map<uint32_t, Bytes> out;
    ByteReader in(file.data(), file.size());
    // Steps over the five bytes before the first chunk; the last of them, index 4, is the
    // container type. Shorter input, such as the empty result of Stream for an unwritten stream,
    // gives an empty map, so tests can ask it for a chunk without checking first.
    if (!in.Take(5))
        return out;
    while (in.Has(8)) {
        // The declarators are initialized from left to right, so the id is read before the size.
        const uint32_t id = in.U32(), size = in.U32();
        // A chunk whose size runs past the end stops the walk, but the chunks already read are
        // kept. Fewer than eight trailing bytes are ignored.
        const uint8_t *p = in.Take(size);
        if (!p)
            break;
        // If an id occurs twice, the later payload replaces the earlier one.
        out[id] = Bytes(p, p + size);
    }
    return out;
}

// Counts the representable floats between a and b by turning their bit patterns into integers that
// rise in the same order as the floats. 1.0f is 0x3F800000 and its upper neighbour 0x3F800001, so
// their distance is 1. NaN gets no special treatment: two NaNs with equal bits are 0 apart.
int64_t UlpDistance(float a, float b) {
    int32_t ia, ib;
    memcpy(&ia, &a, 4);
    memcpy(&ib, &b, 4);
    // Negative floats have the sign bit set and grow in magnitude as their bits grow, so they are
    // mirrored below zero. -0.0f (0x80000000) becomes 0 and equals +0.0f; the smallest negative
    // value (0x80000001) becomes -1. The subtraction is unsigned to avoid signed overflow.
    if (ia < 0)
        ia = int32_t(0x80000000u - uint32_t(ia));
    if (ib < 0)
        ib = int32_t(0x80000000u - uint32_t(ib));
    // Widened first, because the difference between a large positive and a large negative float
    // does not fit in 32 bits.
    return std::llabs(int64_t(ia) - int64_t(ib));
}

// Compares got with want: bytes exactly, except the f32 spans of chunk id
// listed in floats (offset, count), which may differ by 2 ulp.
void ExpectChunk(uint32_t id, const Bytes &got, const Bytes &want, const std::vector<std::pair<size_t, size_t>> &floats) {
    // The id serves only to label failures; the caller has already picked the spans for this
    // chunk.
    SCOPED_TRACE("chunk " + std::to_string(id));
    // Both loops below index got by the size of want, so a size mismatch has to stop here. The
    // assertion leaves only this function, and the caller goes on to the next chunk.
    ASSERT_EQ(got.size(), want.size());
    // Marks the bytes already compared as floats, so that the exact comparison below skips them.
    std::vector<bool> isFloat(want.size(), false);
    for (const auto &[at, n] : floats) {
        ASSERT_LE(at + 4 * n, want.size());
        for (size_t k = 0; k < n; ++k) {
            const float g = LeF32(got.data() + at + 4 * k), w = LeF32(want.data() + at + 4 * k);
            EXPECT_LE(UlpDistance(g, w), 2) << "f32 at " << at + 4 * k << ": " << g << " vs " << w;
        }
        std::fill(isFloat.begin() + at, isFloat.begin() + at + 4 * n, true);
    }
    size_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        // The counter moves only on a mismatch, thanks to the short circuit, and at most the first
        // eight are reported. A chunk with 100 wrong bytes gives eight failures instead of
        // flooding the output.
        if (!isFloat[i] && got[i] != want[i] && wrong++ < 8)
            ADD_FAILURE() << "byte " << i << ": " << int(got[i]) << " vs " << int(want[i]);
    }
}

// Reads triples of chunk id, byte offset and number of floats (not bytes: ExpectChunk multiplies
// by 4). A missing file gives an empty map, which means every chunk is compared byte for byte.
std::map<uint32_t, std::vector<std::pair<size_t, size_t>>> FloatSpans(const std::string &path) {
    std::map<uint32_t, std::vector<std::pair<size_t, size_t>>> out;
    std::ifstream in(path);
    uint32_t id;
    size_t at, n;
    while (in >> id >> at >> n)
        out[id].push_back({at, n});
    return out;
}

// First of the ids the tests write under; they add small numbers for further files. Some expected
// logs contain the resulting id in hex, so changing this value means changing those texts as well.
constexpr uint32_t kFileId = 0x51234;

// Gives each test a recorded device and a writable archive in a temporary directory. MdlBloat
// returns only a status and puts its results into streams of a file id, so the tests plant input
// with Put, run the expansion or a load, and read the outcome back with Stream. The model cache is
// reset on both sides of a test, so that a model loaded by one is not found by the next.
class MdlBloatTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrRecordedDeviceOpen(m_backEnd);
        ASSERT_TRUE(m_device);
        const std::u16string path = ProgramPath(m_dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        m_archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(m_archive, nullptr);
        // Stream and Put pass null as the first argument of FileOpenStream and name no archive, so
        // they rely on this default being set.
        FileSetDefaultArchive(m_archive);
        MdlCacheResetForTest();
    }
    // Runs even when an assertion in SetUp failed, hence the check of m_archive. The default is
    // cleared before the archive is closed, so it never refers to a closed handle, and the device
    // goes last.
    void TearDown() override {
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (m_archive)
            HandleClose(HandleOf(m_archive));
        GrRecordedDeviceClose(m_device);
    }
    // An absent stream and an empty one both come back as an empty vector; the tests read that as
    // "not written".
    Bytes Stream(uint32_t id, uint8_t stream) {
        uint32_t error = 0, size = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileRead, &error);
        if (!file)
            return {};
        void *data = FileReadAll(file, &size);
        // With null data both ends of the range are null and the result is empty. The bytes are
        // copied here because the buffer is given back before the file is closed.
        Bytes out(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + (data ? size : 0));
        if (data)
            FileFreeData(file, data);
        HandleClose(HandleOf(file));
        return out;
    }
    // A failed open ends only this helper, not the calling test, which then continues without the
    // stream.
    void Put(uint32_t id, uint8_t stream, const Bytes &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }

    // The recorder is declared before the device that uses it and the directory before the archive
    // inside it. TearDown closes device and archive before any of these members is destroyed.
    GrRecorder m_backEnd;
    HGrDevice m_device = nullptr;
    TempDir m_dir;
    HArchive m_archive = nullptr;
};

TEST_F(MdlBloatTest, TheCodesDecodeTheirExamplesAndRefuseMissingOrBadBytes) {
    // Each row is one encoded value with the history it is decoded against. In the first, 10 and 7
    // predict 10 + (10 - 7) = 13, and the byte adds 5 to give 18. In the second the 5 is taken
    // off, and the resulting 8 lies below the previous value 10, so it is refused. The signed code
    // has no such prediction: the same two bytes turn 100 into 95 and 105.
    struct Case {
        const char *bytes;  // hex
        bool isSigned;
        uint32_t p1, p2;  // the signed code takes p1 as its previous value
        bool ok;
        uint32_t value;
        const char *log;
    } cases[] = {
        {"45", false, 10, 7, true, 18, ""},
        {"05", false, 10, 7, false, 0,
         "ExpandUnsignedDeltaDeltaVLEToDword() decomp error 8 10 7 5\n"
         "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(5)\n"},
        {"c001", false, 0, 0, true, 64, ""},
        {"ffffffff1f", false, 0, 0, true, 0xFFFFFFFFu, ""},
        {"", false, 0, 0, false, 0, ""},
        {"c0", false, 0, 0, false, 0, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(0)\n"},
        {"c080", false, 0, 0, false, 0, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(1)\n"},
        {"c08080", false, 0, 0, false, 0, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(2)\n"},
        {"c0808080", false, 0, 0, false, 0, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(3)\n"},
        {"c080808020", false, 0, 0, false, 0, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(4)\n"},
        {"45", true, 100, 0, true, 95, ""},
        {"05", true, 100, 0, true, 105, ""},
        {"80c001", true, 0, 0, true, 12288, ""},
        {"40", true, 0, 0, true, 0, ""},
        {"ff", true, 0, 0, false, 0, "ExpandSignedDeltaVLEToWord() parse error lvl(1)\n"},
        {"", true, 0, 0, false, 0, "ExpandSignedDeltaVLEToWord() parse error lvl(0)\n"},
        {"8080", true, 0, 0, false, 0, "ExpandSignedDeltaVLEToWord() parse error lvl(2)\n"},
        {"808008", true, 0, 0, false, 0, "ExpandSignedDeltaVLEToWord() parse error lvl(3)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        Bytes data;
        // Two hex digits make one byte, so the strings need an even length. The empty string
        // leaves the cursor equal to the end, which is the case of no input at all.
        for (size_t i = 0; c.bytes[i]; i += 2)
            data.push_back(uint8_t(std::stoul(std::string(c.bytes + i, 2), nullptr, 16)));
        const uint8_t *cursor = data.data();
        // Created anew for each row, so that a row's messages are compared on their own.
        LogCapture log;
        bool ok;
        uint32_t value = 0;
        if (c.isSigned) {
            // The signed code yields 16-bit words; the result is widened so both codes share the
            // checks below. p2 is not used here.
            uint16_t word = 0;
            ok = ExpandSignedDeltaVLEToWord(&cursor, data.data() + data.size(), &word, uint16_t(c.p1));
            value = word;
        } else {
            ok = ExpandUnsignedDeltaDeltaVLEToDword(&cursor, data.data() + data.size(), &value, c.p1, c.p2);
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(log.Take(), c.log);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(cursor, data.data() + data.size());  // every byte of the value read
        } else {
            // A refused code consumes nothing: the cursor stays at its first byte, even if several
            // bytes were looked at. The value is not checked in this case.
            EXPECT_EQ(cursor, data.data());
        }
    }
}

// Each record holds a kind, the encoded bytes in hex, a count and that many expected values. The
// values are decoded as a chain, each becoming history for the next, so one wrong value also
// disturbs those after it.
TEST_F(MdlBloatTest, RandomSequencesEncodedByTheGeneratorDecodeToTheirValues) {
    std::ifstream in(WorldDir() + "models/codes_random.txt");
    std::string kind, hex;
    size_t sequences = 0;
    while (in >> kind >> hex) {
        Bytes data;
        for (size_t i = 0; i < hex.size(); i += 2)
            data.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
        uint32_t n = 0;
        in >> n;
        const uint8_t *cursor = data.data(), *end = data.data() + data.size();
        // The history starts at zero for every sequence; the first value is therefore coded
        // against 0.
        uint32_t p1 = 0, p2 = 0;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t want = 0;
            in >> want;
            if (kind == "u") {
                uint32_t v = 0;
                // Asserted, because a refused code leaves the cursor where it is and the rest of
                // the sequence could not be decoded.
                ASSERT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&cursor, end, &v, p1, p2));
                EXPECT_EQ(v, want);
                // p2 has to take the old p1 before p1 is overwritten. After decoding 5 and then 9,
                // p1 is 9 and p2 is 5.
                p2 = p1;
                p1 = v;
            } else {
                uint16_t v = 0;
                ASSERT_TRUE(ExpandSignedDeltaVLEToWord(&cursor, end, &v, uint16_t(p1)));
                EXPECT_EQ(v, want);
                p1 = v;
            }
        }
        // All bytes must be used up; leftovers would mean that some code was read too short.
        EXPECT_EQ(cursor, end);
        ++sequences;
    }
    // Without this floor a missing or empty data file would run the loop zero times and the test
    // would pass.
    EXPECT_GE(sequences, 20u);
}

TEST_F(MdlBloatTest, EveryGeneratedCompactModelExpandsToTheGeneratorsChunks) {
    const struct {
        const char *name, *log;
    } models[] = {
        {"world_900010", ""},
        {"world_900011", ""},
        // Two sound effects name no sequence (an id absent, a variant past
        // its id's sequences): dropped and logged, the chunk still expands.
        {"rich",
         "Model (0x051237): Sound effect missing sequence 99:0\n"
         "Model (0x051237): Sound effect missing sequence 10:2\n"},
        {"small_chunks", ""},
    };
    uint32_t fileId = kFileId;
    for (const auto &[name, expectedLog] : models) {
        SCOPED_TRACE(name);
        // Hides the constant of the same name inside the loop. The ids count up from 0x51235, so
        // "rich", third in the table, gets 0x51237, the id in its expected log lines. Adding a
        // model before it or reordering the table changes those lines.
        const uint32_t kFileId = ++fileId;
        const std::string base = WorldDir() + "models/" + name;
        const Bytes compact = ReadBytes(base + ".compact");
        ASSERT_FALSE(compact.empty());
        LogCapture log;
        // With no state pointer a single call does everything, images included, as the checks of
        // streams 1 and 12 below show. Dropped sound effects do not turn the result into a
        // failure.
        EXPECT_EQ(MdlBloat(kFileId, uint32_t(compact.size()), compact.data(), nullptr), 1);
        EXPECT_EQ(log.Take(), expectedLog);
        const auto floats = FloatSpans(base + ".floats");
        for (const auto &[stream, suffix] : {std::pair<uint8_t, const char *>{2, ".bloated"}, {11, ".collision"}}) {
            const Bytes got = Stream(kFileId, stream), want = ReadBytes(base + suffix);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[4], want[4]);  // the container type
            // The maps are ordered by id, so the order of the chunks within the file plays no part
            // in the comparison.
            const auto gotChunks = Chunks(got), wantChunks = Chunks(want);
            std::vector<uint32_t> gotIds, wantIds;
            for (const auto &c : gotChunks)
                gotIds.push_back(c.first);
            for (const auto &c : wantChunks)
                wantIds.push_back(c.first);
            // Not asserted, so that the chunks both sides have are still compared; that is why the
            // loop below checks for presence first.
            EXPECT_EQ(gotIds, wantIds);
            for (const auto &[id, bytes] : wantChunks) {
                if (gotChunks.count(id)) {
                    // A chunk without an entry has no decoded floats and must match in every byte.
                    const auto spans = floats.count(id) ? floats.at(id) : std::vector<std::pair<size_t, size_t>>{};
                    ExpectChunk(id, gotChunks.at(id), bytes, spans);
                }
            }
        }
        const auto images = Chunks(compact);
        // The image chunks 4003 and 4010 are not expanded but copied unchanged to streams 1 and
        // 12. For a model without them the streams must be empty.
        EXPECT_EQ(Stream(kFileId, 1), images.count(4003) ? images.at(4003) : Bytes{});
        EXPECT_EQ(Stream(kFileId, 12), images.count(4010) ? images.at(4010) : Bytes{});
    }
}

TEST_F(MdlBloatTest, EachDamagedChunkIsReportedWithItsChecksumAndLeftOutWhileTheOthersAreWritten) {
    std::ifstream in(WorldDir() + "models/faults.txt");
    std::string file, flags, checksum;
    uint32_t chunk = 0, size = 0, cases = 0;
    // Maps each compact chunk to the stream and the chunk id it would have expanded to. The lookup
    // below uses at(), which throws for an unlisted chunk, so a fault in another kind of chunk
    // needs an entry here.
    const std::map<uint32_t, std::pair<uint8_t, uint32_t>> bloatedOf = {
        {3000, {2, 4000}}, {3001, {2, 4001}}, {3002, {11, 4004}}, {3003, {2, 4005}}, {3007, {11, 4011}}};
    while (in >> file >> chunk >> size >> flags >> checksum) {
        SCOPED_TRACE(file);
        const uint32_t id = kFileId + ++cases;
        const Bytes compact = ReadBytes(WorldDir() + "models/" + file + ".compact");
        LogCapture log;
        // One damaged chunk makes the whole call return 0, although the other chunks are still
        // written.
        EXPECT_EQ(MdlBloat(id, uint32_t(compact.size()), compact.data(), nullptr), 0);
        char shown[16];
        // The width of 8 includes the 0x prefix: id 0x51235 is shown as 0x051235.
        snprintf(shown, sizeof shown, "%#08x", id);
        const std::string text = log.Take();
        EXPECT_EQ(Count(text, "Model Decomp failed on '" + std::string(shown) + "' chunk " + std::to_string(chunk) +
                                  " size " + std::to_string(size) + " flags " + flags + "\nchecksum " + checksum +
                                  "\n"),
                  1u)
            << text;
        // The check above finds the exact report once; this one makes sure that no other chunk was
        // reported as well.
        EXPECT_EQ(Count(text, "Model Decomp failed"), 1u) << text;
        const auto [stream, lost] = bloatedOf.at(chunk);
        EXPECT_EQ(Chunks(Stream(id, stream)).count(lost), 0u);
        // The file's other chunks are still there.
        const auto bloated = Chunks(Stream(id, 2)), collision = Chunks(Stream(id, 11));
        // Chunks 4000, 4001 and 4005 belong to stream 2. If the lost chunk is one of stream 11,
        // all three must be present.
        for (uint32_t kept : {4000u, 4001u, 4005u}) {
            if (kept != lost) {
                EXPECT_EQ(bloated.count(kept), 1u) << kept;
            }
        }
        EXPECT_EQ(collision.count(4012), 1u);
    }
    // Pins the number of faults, so a missing or cut list fails instead of testing less. Adding a
    // fault means raising it.
    EXPECT_EQ(cases, 11u);
}

TEST(MdlFvf, CoordinatesAreTheSameWithinA256thInEverySet) {
    // Position, then two coordinate sets (28 bytes).
    const GrFvf format = GR_FVF_POSITION | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1);
    // Elements 0 to 2 are the position, 3 and 4 are u and v of set 0, 5 and 6 those of set 1. The
    // size of 28 bytes is 12 for the position plus 8 for each set.
    const float a[7] = {1, 2, 3, 0.5f, 0.25f, 4.0f, -2.0f};
    const struct {
        uint32_t component;
        float change;
        uint32_t same;
    } cases[] = {
        {0, 100.0f, 1},               // positions do not count
        {3, 1.0f / 512, 1},           // u of set 0 within 1/256
        {4, -1.0f / 300, 1},          // v of set 0
        {3, 1.0f / 128, 0},           // u of set 0 beyond
        {6, 0.01f, 0},                // v of set 1
        {5, -1.0f / 256 - 0.001f, 0}, // u of set 1
    };
    for (const auto &c : cases) {
        float b[7];
        // Restored for every row, so that exactly one component differs from a.
        memcpy(b, a, sizeof b);
        b[c.component] += c.change;
        EXPECT_EQ(MdlFvfSameUvs(format, 28, a, b), c.same) << c.component << " " << c.change;
        // Swapping the vertices reverses the sign of the difference, and the answer must stay the
        // same.
        EXPECT_EQ(MdlFvfSameUvs(format, 28, b, a), c.same) << c.component << " " << c.change;
    }
}

TEST_F(MdlBloatTest, ATypeFiveFileWithAStateWritesItsImagesOnlyOnTheSecondCall) {
    const Bytes compact = ReadBytes(WorldDir() + "models/rich.compact");
    // The two-call behaviour depends on the container type, so the data file is checked to be of
    // type 5 first.
    ASSERT_EQ(compact[4], 5);
    void *state = nullptr;
    // Given a state pointer, the call expands the model, holds back the images and reports the
    // pending work through a non-null state.
    EXPECT_EQ(MdlBloat(kFileId, uint32_t(compact.size()), compact.data(), &state), 1);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(Stream(kFileId, 2).empty());
    EXPECT_FALSE(Stream(kFileId, 11).empty());
    EXPECT_TRUE(Stream(kFileId, 1).empty());
    EXPECT_TRUE(Stream(kFileId, 12).empty());
    // Neither size nor data is passed the second time: the state alone leads to the images. It
    // must be null afterwards, which tells the caller that nothing is left to do.
    EXPECT_EQ(MdlBloat(kFileId, 0, nullptr, &state), 1);
    EXPECT_EQ(state, nullptr);
    const auto chunks = Chunks(compact);
    EXPECT_EQ(Stream(kFileId, 1), chunks.at(4003));
    EXPECT_EQ(Stream(kFileId, 12), chunks.at(4010));

    // A type-2 file finishes in its first call.
    const Bytes cube = ReadBytes(WorldDir() + "models/world_900010.compact");
    EXPECT_EQ(MdlBloat(kFileId + 1, uint32_t(cube.size()), cube.data(), &state), 1);
    EXPECT_EQ(state, nullptr);
    EXPECT_FALSE(Stream(kFileId + 1, 2).empty());
}

TEST_F(MdlBloatTest, TheUiImagesUnpackFromTheCompactStreamAlone) {
    const Bytes compact = ReadBytes(WorldDir() + "models/rich.compact");
    // Only the compact stream is planted and MdlBloat is never called for this id, so the images
    // must come straight from stream 0.
    Put(kFileId, 0, compact);
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(kFileId), 1u);
    const auto chunks = Chunks(compact);
    EXPECT_EQ(Stream(kFileId, 1), chunks.at(4003));
    EXPECT_EQ(Stream(kFileId, 12), chunks.at(4010));
    EXPECT_TRUE(Stream(kFileId, 2).empty());  // nothing else is expanded

    // A type-2 model has no images; a missing stream 0 is logged.
    Put(kFileId + 1, 0, ReadBytes(WorldDir() + "models/world_900010.compact"));
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(kFileId + 1), 0u);
    EXPECT_TRUE(Stream(kFileId + 1, 1).empty());
    LogCapture log;
    // Nothing was written for this id. The message prints it in hex without a prefix: 0x51234 + 2
    // gives 51236.
    EXPECT_EQ(IMdlDecompUnpackUiImpostor(kFileId + 2), 0u);
    EXPECT_EQ(log.Take(), "IMdlDecompUnpackUiImpostor: unable to lock file 51236\n");
}

TEST_F(MdlBloatTest, AnotherContainerTypeWritesNothingAndSucceeds) {
    Bytes notModel = ReadBytes(WorldDir() + "models/world_900010.compact");
    // Only the type byte changes and the chunks stay those of a valid model, so the type alone
    // decides that nothing is written. The result is still 1: such a file is skipped, not failed.
    notModel[4] = 3;
    EXPECT_EQ(MdlBloat(kFileId, uint32_t(notModel.size()), notModel.data(), nullptr), 1);
    EXPECT_TRUE(Stream(kFileId, 2).empty());
    EXPECT_TRUE(Stream(kFileId, 11).empty());
}

TEST_F(MdlBloatTest, TheWorldModelsLoadAsRealModelsThroughTheBloatedStream) {
    for (uint32_t id : {900010u, 900011u}) {
        SCOPED_TRACE(id);
        // Only stream 0 exists before the load, so MdlLoad has to bring about the expansion
        // itself.
        Put(id, 0, ReadBytes(WorldDir() + std::to_string(id)));
        // Holds the two characters of a file name and the terminating zero.
        char16_t name[3];
        FileIdToName(id, name);
        LogCapture log;
        MdlMeshRecord *mesh = nullptr;
        MdlSkelRecord *skeleton = nullptr;
        MdlLoad(name, &mesh, &skeleton, nullptr);
        ASSERT_TRUE(mesh && skeleton);
        EXPECT_EQ(log.Take(), "");
        ASSERT_EQ(mesh->geosets.size(), 1u);
        // 900010 is a cube: six faces of four vertices make 24, and two triangles per face make 36
        // indices.
        EXPECT_EQ(mesh->geosets[0].vertexCount, id == 900010 ? 24u : 8u);
        EXPECT_EQ(mesh->geosets[0].indexCount[0], id == 900010 ? 36u : 12u);
        EXPECT_EQ(mesh->geosets[0].groupCount, id == 900010 ? 1u : 2u);
        ASSERT_EQ(skeleton->sequences.size(), 1u);
        EXPECT_EQ(skeleton->sequences[0].id, id == 900010 ? 1u : 7u);
        EXPECT_EQ(skeleton->boneTracks.size(), id == 900010 ? 1u : 2u);
        EXPECT_EQ(skeleton->soundCount, id == 900010 ? 0u : 1u);
    }
}

TEST_F(MdlBloatTest, ReductionTargetsGiveLevelsBelowNineTenthsOfLevelZeroOrKeepIt) {
    // tests/worldgen/model_compact.py: lod_model, three flat 12 x 12 grids.
    Put(900060, 0, ReadBytes(WorldDir() + "models/lod.compact"));
    char16_t name[3];
    FileIdToName(900060, name);
    LogCapture log;
    MdlMeshRecord *mesh = nullptr;
    MdlLoad(name, &mesh, nullptr, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(log.Take(), "");
    ASSERT_EQ(mesh->geosets.size(), 3u);
    // 12 vertices along a side enclose 11 cells; each cell is two triangles of three indices, so
    // 11 * 11 * 6 = 726. Nine tenths of that is 653.4, the limit a reduced level must stay under.
    const uint32_t full = 11 * 11 * 6;
    for (const MdlGeosetView &g : mesh->geosets)
        EXPECT_EQ(g.indexCount[0], full);
    // Both levels reduced, the second (the larger target) at least as far.
    const MdlGeosetView &both = mesh->geosets[0];
    EXPECT_LT(double(both.indexCount[1]), 0.9 * full);
    EXPECT_LE(both.indexCount[2], both.indexCount[1]);
    EXPECT_NE(both.indices[1], both.indices[0]);  // a list of its own
    // No level 1: it keeps level 0, level 2 is reduced from level 0.
    const MdlGeosetView &noFirst = mesh->geosets[1];
    EXPECT_EQ(noFirst.indexCount[1], full);
    // The same count as in the first geoset shows that level 2 does not depend on whether level 1
    // was reduced.
    EXPECT_EQ(noFirst.indexCount[2], both.indexCount[2]);
    // Every vertex but one locked: the few collapses keep over nine tenths,
    // so both levels keep level 0 and no list is stored again.
    const MdlGeosetView &locked = mesh->geosets[2];
    EXPECT_EQ(locked.indexCount[1], full);
    EXPECT_EQ(locked.indexCount[2], full);
    // Compares pointers, not contents: the levels must share one list.
    EXPECT_EQ(locked.indices[1], locked.indices[0]);
}

TEST_F(MdlBloatTest, RotationKeysMatchNumpyAndStayOnTheSideOfTheirPreviousKey) {
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_rotation_model.py");
    // The script writes both the compact model and the expected quaternions into the test's
    // temporary directory. Its output is shown if it fails.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + m_dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    const Bytes compact = ReadBytes(m_dir.Path() + "/rotations.compact");
    ASSERT_EQ(MdlBloat(kFileId, uint32_t(compact.size()), compact.data(), nullptr), 1);
    const auto chunks = Chunks(Stream(kFileId, 2));
    ASSERT_EQ(chunks.count(4001), 1u);
    const Bytes &skeleton = chunks.at(4001);
    ByteReader in(skeleton.data(), skeleton.size());
    in.Skip(88 + 16);  // header, one extent
    const uint32_t tracks = LeU32(skeleton.data() + 44);
    ASSERT_EQ(tracks, 12u);
    // One 16-byte record per track comes before the key data.
    in.Skip(uint64_t(tracks) * 16);
    std::ifstream want(m_dir.Path() + "/rotations.txt");
    size_t keys = 0;
    for (uint32_t t = 0; t < tracks; ++t) {
        ASSERT_TRUE(in.Has(6));
        const uint32_t p = in.U16(), r = in.U16(), s = in.U16();
        // The tracks must hold rotation keys only, because the loop does not step over keys of any
        // other kind.
        ASSERT_EQ(p + s, 0u);
        // A key takes 20 bytes: 4 for its time and 16 for the quaternion. All times of a track
        // come first, then all its quaternions.
        ASSERT_TRUE(in.Has(uint64_t(r) * 20));
        in.Skip(uint64_t(r) * 4);  // times
        float previous[4] = {};
        for (uint32_t k = 0; k < r; ++k, ++keys) {
            float q[4];
            double dot = 0;
            for (int c = 0; c < 4; ++c) {
                double expected = 0;
                // If the expected values run out, expected stays 0 and the comparison with the
                // decoded quaternion fails.
                want >> expected;
                q[c] = in.F32();
                EXPECT_NEAR(q[c], expected, 1e-6) << "track " << t << " key " << k;
                dot += double(q[c]) * previous[c];
            }
            // q and -q are the same rotation, so the sign is a matter of choice. The first key has
            // no predecessor (the product with the zeroed array would always pass) and must have a
            // non-negative last component; later keys must lie on the side of the key before, so
            // that blending takes the short way.
            if (k == 0)
                EXPECT_GE(q[3], 0.0f);
            else
                EXPECT_GE(dot, 0.0) << "track " << t << " key " << k;
            memcpy(previous, q, sizeof q);
        }
    }
    EXPECT_GT(keys, 100u);
    double extra;
    EXPECT_FALSE(want >> extra);  // every expected key compared
}

// Merged sequences stop at 65,535 entries of the sorted merged list, the
// dropped ones counted: the model's ids 1..40,000 and another file's
// 30,001..70,000 make 80,000 entries; the first 65,535 of them hold
// 55,535 kept sequences (ids 1..55,535).
TEST_F(MdlBloatTest, MergedSequencesAreCutAt65535AndTheCutIsLogged) {
    // Ids 1 to 30,000 occur once, 30,001 to 40,000 twice, which uses 50,000 entries for 40,000
    // ids. The remaining 15,535 entries reach id 55,535. The sizes have to overlap and exceed
    // 65,535 together for the cut to happen.
    const uint32_t own = 40000, other = 40000, otherId = 900070;
    char16_t otherName[3];
    FileIdToName(otherId, otherName);
    Bytes skeleton(44, 0);
    const uint32_t head[] = {38, 0, 0x10, 0xABC, 0xDEF, 0, own};
    memcpy(skeleton.data(), head, sizeof head);
    MdlPutU32(&skeleton, 1);  // one bone track, no keys
    MdlPutU32(&skeleton, 0);
    skeleton.insert(skeleton.end(), 22, 0);
    // A compact sequence is 22 bytes here, the id and 18 zero bytes. The expanded form below has
    // one more byte in front, giving the 23 used in the checks.
    for (uint32_t i = 0; i < own; ++i) {
        MdlPutU32(&skeleton, i + 1);
        skeleton.insert(skeleton.end(), 18, 0);
    }
    Bytes list;
    MdlPutU32(&list, 1);
    MdlPutU32(&list, 1);
    MdlPut(&list, otherName, 4);
    MdlPutU16(&list, 0);
    Bytes bloated(88, 0);
    const uint32_t otherHead[] = {38, 0, 0x10, 0xABC, 0xDEF, 0, other};
    memcpy(bloated.data(), otherHead, sizeof otherHead);
    MdlSetU32(&bloated, 44, 1);
    // One track record of 16 bytes and its three zero key counts.
    bloated.insert(bloated.end(), 16 + 6, 0);
    for (uint32_t i = 0; i < other; ++i) {
        bloated.push_back(0);
        MdlPutU32(&bloated, 30001 + i);
        bloated.insert(bloated.end(), 18, 0);
    }
    // Packs the given chunks, in order, into a type-2 container and returns its bytes. The result
    // is copied out of the array, so it does not depend on the handle closed here.
    auto riffOf = [](std::initializer_list<std::pair<uint32_t, const Bytes *>> chunks) {
        HRiff riff = RiffCreate(2);
        for (const auto &[id, bytes] : chunks) {
            CArray<uint8_t> *chunk = RiffChunkBegin(riff, id);
            ArrayAppendBytes(chunk, bytes->data(), uint32_t(bytes->size()));
            RiffChunkEnd(riff, id);
        }
        CArray<uint8_t> out;
        RiffWrite(riff, &out);
        HandleClose(HandleOf(riff));
        return Bytes(out.data, out.data + out.count);
    };
    Put(otherId, 0, riffOf({}));
    // The other file's expanded skeleton is built by hand and planted directly in stream 2; its
    // stream 0 is a container without chunks.
    Put(otherId, 2, riffOf({{4001, &bloated}}));
    const Bytes compact = riffOf({{3001, &skeleton}, {3005, &list}});
    LogCapture log;
    // Cutting the list is logged but does not count as a failure.
    EXPECT_EQ(MdlBloat(kFileId, uint32_t(compact.size()), compact.data(), nullptr), 1);
    EXPECT_EQ(log.Take(), "skeleton exceeds maximum sequences after combination\n");
    const Bytes merged = Chunks(Stream(kFileId, 2)).at(4001);
    ASSERT_EQ(LeU32(merged.data() + 24), 55535u);
    // Sorted by id; the 10,000 repeated ids came from the model itself.
    const uint8_t *sequences = merged.data() + 88 + 16 + 6;
    ASSERT_EQ(merged.size(), 88u + 16 + 6 + 55535u * 23);
    // Samples both ends and the borders: index 30000 is the first repeated id, 39999 the last of
    // the model's own and 40000 the first that only the other file has. The leading byte is 0 for
    // the model and 1 for the first file of the list.
    for (uint32_t i : {0u, 30000u, 39999u, 40000u, 55534u}) {
        EXPECT_EQ(LeU32(sequences + 23 * i + 1), i + 1) << i;
        EXPECT_EQ(sequences[23 * i], i < own ? 0 : 1) << i;
    }
}

TEST_F(MdlBloatTest, SkeletonsNamedForCombiningMergeTheirSequencesAndTheBadOnesAreLeftOut) {
    // tests/worldgen/model_compact.py: combine_files.
    const std::string dir = WorldDir() + "models/combine_";
    Put(900049, 0, ReadBytes(dir + "900049.s0"));
    // 900054 is left out on purpose: it is named for combining but has no streams, which gives the
    // message about 0xdbbd6.
    for (uint32_t id : {900050u, 900051u, 900052u, 900053u}) {
        for (uint8_t stream : {0, 2})
            Put(id, stream, ReadBytes(dir + std::to_string(id) + ".s" + std::to_string(stream)));
    }
    char16_t name[3];
    FileIdToName(900049, name);
    LogCapture log;
    MdlSkelRecord *skeleton = nullptr;
    MdlLoad(name, nullptr, &skeleton, nullptr);
    ASSERT_NE(skeleton, nullptr);
    const std::string text = log.Take();
    EXPECT_EQ(Count(text, "MdlBloat: Animation counts differ\n"), 1u) << text;  // 900051
    EXPECT_EQ(Count(text, "MdlBloat: unable to find anim file 0xdbbd6\n"), 1u) << text;  // 900054
    // 900051, 900054, the base naming itself, and 900053 naming the base.
    EXPECT_EQ(Count(text, "failed to combine skeleton "), 4u) << text;
    EXPECT_EQ(Count(text, "Model"), 0u) << text;  // nothing failed, no sound dropped

    // Sequence 7 of the base survives and 900050's is dropped with its keys;
    // each sequence names its file's place in the list (900052 and 900053
    // come through 900052's own list).
    struct Want {
        uint32_t id, set;
        std::vector<uint8_t> keys;
    } want[] = {{7, 0, {1}}, {8, 1, {13, 14}}, {9, 0, {2, 3}}, {11, 2, {21}}, {12, 3, {}}};
    // Asserted, because the loop indexes both lists with the same counter.
    ASSERT_EQ(skeleton->sequences.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const MdlSequence &q = skeleton->sequences[i];
        EXPECT_EQ(q.id, want[i].id);
        EXPECT_EQ(q.animationSet, want[i].set) << q.id;
        std::vector<uint8_t> keys;
        for (uint32_t k = 0; k < q.keyCount; ++k)
            keys.push_back(q.firstKey[k].value);
        EXPECT_EQ(keys, want[i].keys) << q.id;
    }
    // The sound of sequence 8 resolves against the merged sequences.
    ASSERT_EQ(skeleton->soundCount, 1u);
    // The entry's first word is the position of sequence 8 in the merged list, where only sequence
    // 7 comes before it.
    EXPECT_EQ(LeU32(skeleton->sounds), 1u);

    // Chunk 4008 names the three combined files.
    const auto chunks = Chunks(Stream(900049, 2));
    ASSERT_EQ(chunks.count(4008), 1u);
    // Built as a count followed by 6 bytes per name, the terminating zero included. The order
    // matches the set numbers above: 900050 is 1, 900052 is 2 and 900053 is 3. Refused files take
    // no place in the list.
    Bytes names;
    MdlPutU32(&names, 3);
    for (uint32_t id : {900050u, 900052u, 900053u}) {
        char16_t n[3];
        FileIdToName(id, n);
        MdlPut(&names, n, 6);
    }
    EXPECT_EQ(chunks.at(4008), names);
}

}  // namespace
