#include <cstring>
#include <string>
#include <vector>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A chunk file built byte by byte: the header, then chunks given as id,
// declared size and the bytes actually present.
struct Image {
    Bytes bytes;
    explicit Image(uint8_t type) : bytes{'f', 'f', 'v', 'r', type} {}
    Image &Chunk(uint32_t id, uint32_t size, const std::string &data) {
        for (uint32_t v : {id, size})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    Image &Chunk(uint32_t id, const std::string &data) { return Chunk(id, static_cast<uint32_t>(data.size()), data); }
    Image &Raw(const std::string &data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
};

Bytes Write(HRiff riff) {
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    return Bytes(out.begin(), out.end());
}

std::string Chunk(HRiff riff, uint32_t id) {
    uint32_t size = 77;
    const void *data = RiffGetChunk(riff, id, &size);
    if (!data) {
        EXPECT_EQ(size, 0u);
        return "<absent>";
    }
    RiffReleaseChunk(riff, id);
    return std::string(static_cast<const char *>(data), size);
}

void Fill(HRiff riff, uint32_t id, const std::string &data) {
    CArray<uint8_t> *content = RiffChunkBegin(riff, id);
    for (char c : data)
        ArrayPush(content, static_cast<uint8_t>(c));
    RiffChunkEnd(riff, id);
}

}  // namespace

TEST(Riff, WritesChunksInFirstAddedOrderWithoutPadding) {
    HRiff riff = RiffCreate(3);
    ASSERT_NE(riff, nullptr);
    Fill(riff, 7, "abc");
    Fill(riff, 0x03020100, "");  // empty: not written
    Fill(riff, 5, "xy");
    Fill(riff, 0xFFFFFFFF, "q");
    Fill(riff, 7, "Z");  // replaced in place: stays first
    const Bytes expected = {
        'f', 'f', 'v', 'r', 3,
        7, 0, 0, 0, 1, 0, 0, 0, 'Z',
        5, 0, 0, 0, 2, 0, 0, 0, 'x', 'y',
        0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'q',
    };
    EXPECT_EQ(Write(riff), expected);
    // Appends to what the array holds.
    CArray<uint8_t> out;
    ArrayPush(&out, uint8_t{0xAA});
    RiffWrite(riff, &out);
    ASSERT_EQ(out.count, expected.size() + 1);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(memcmp(out.data + 1, expected.data(), expected.size()), 0);
    HandleClose(HandleOf(riff));

    HRiff empty = RiffCreate(8);
    EXPECT_EQ(Write(empty), (Bytes{'f', 'f', 'v', 'r', 8}));
    HandleClose(HandleOf(empty));
}

TEST(Riff, TypeNeedsTheMagicAndAKnownTypeByte) {
    const struct {
        Bytes bytes;
        uint8_t type;
    } rows[] = {
        {{'f', 'f', 'v', 'r', 1}, 1},
        {{'f', 'f', 'v', 'r', 8, 0, 0}, 8},
        {{'f', 'f', 'v', 'r', 9}, 0},
        {{'f', 'f', 'v', 'r', 0}, 0},
        {{'f', 'f', 'v', 'R', 1}, 0},
        {{'f', 'f', 'v', 'r'}, 0},
        {{}, 0},
    };
    for (const auto &row : rows) {
        const uint8_t dummy = 0;
        const void *data = row.bytes.empty() ? &dummy : row.bytes.data();
        const uint32_t size = static_cast<uint32_t>(row.bytes.size());
        EXPECT_EQ(RiffGetType(size, data), row.type) << size;
        // An image whose header fails is refused, not asserted on.
        HRiff riff = RiffOpen(0, size, data);
        EXPECT_EQ(riff != nullptr, row.type != 0) << size;
        HandleCloseSafe(HandleOf(riff));
    }
    EXPECT_EQ(RiffOpen(0, 5, nullptr), nullptr);
    EXPECT_ASSERTS(RiffGetType(5, nullptr));
}

// Chunk sizes come from disk or the network: parsing stops, silently, at the
// first chunk that does not fit, whatever its size, and never reads past the
// image (the sanitizers watch the exactly sized copies).
TEST(Riff, OpeningKeepsTheChunksThatFitAndStopsAtTheFirstThatDoesNot) {
    const struct {
        const char *what;
        Bytes image;
        std::vector<std::pair<uint32_t, std::string>> chunks;  // id and content, "<absent>"
        Bytes written;
    } rows[] = {
        {"header only", Image(2).bytes, {{1, "<absent>"}}, Image(2).bytes},
        {"truncated data", Image(1).Chunk(1, "ab").Chunk(2, 5, "xyz").bytes, {{1, "ab"}, {2, "<absent>"}},
         Image(1).Chunk(1, "ab").bytes},
        {"truncated chunk header", Image(1).Chunk(1, "ab").Raw(std::string("\x02\0\0\0\x01\0\0", 7)).bytes, {{1, "ab"}},
         Image(1).Chunk(1, "ab").bytes},
        {"size wraps 32 bits with the header", Image(1).Chunk(1, "ab").Chunk(2, 0xFFFFFFF8u, "").Raw("tail").bytes,
         {{1, "ab"}, {2, "<absent>"}}, Image(1).Chunk(1, "ab").bytes},
        {"largest size", Image(1).Chunk(2, 0xFFFFFFFFu, "xyz").bytes, {{2, "<absent>"}}, Image(1).bytes},
        {"size swallows the next chunk", Image(4).Chunk(1, 11, "ab").Chunk(2, "cde").bytes,
         {{1, std::string("ab\x02\0\0\0\x03\0\0\0c", 11)}, {2, "<absent>"}},
         Image(4).Chunk(1, std::string("ab\x02\0\0\0\x03\0\0\0c", 11)).bytes},
        {"same id twice", Image(5).Chunk(9, "old").Chunk(4, "mid").Chunk(9, "newer").bytes,
         {{9, "newer"}, {4, "mid"}}, Image(5).Chunk(9, "newer").Chunk(4, "mid").bytes},
        {"zero size", Image(7).Chunk(42, "").Chunk(1, "a").bytes, {{42, "<absent>"}, {1, "a"}},
         Image(7).Chunk(1, "a").bytes},
    };
    for (const auto &row : rows) {
        for (uint32_t flags : {0u, kRiffInPlace}) {
            Bytes exact = row.image;
            HRiff riff = RiffOpen(flags, static_cast<uint32_t>(exact.size()), exact.data());
            ASSERT_NE(riff, nullptr) << row.what;
            for (const auto &[id, content] : row.chunks)
                EXPECT_EQ(Chunk(riff, id), content) << row.what << " id " << id;
            EXPECT_EQ(Write(riff), row.written) << row.what;
            HandleClose(HandleOf(riff));
        }
    }
}

TEST(Riff, ZeroSizeChunksAreLoggedAndDropped) {
    LogCapture log;
    const Bytes image = Image(1).Chunk(4000000000u, "").bytes;
    HRiff riff = RiffOpen(0, static_cast<uint32_t>(image.size()), image.data());
    EXPECT_EQ(log.Take(), "Riff: Discarding zero byte chunk 4000000000\n");
    HandleClose(HandleOf(riff));
}

TEST(Riff, OpensInPlaceOrAsACopy) {
    Bytes image = Image(1).Chunk(1, "data").bytes;
    HRiff inPlace = RiffOpen(kRiffInPlace, static_cast<uint32_t>(image.size()), image.data());
    HRiff copy = RiffOpen(0, static_cast<uint32_t>(image.size()), image.data());
    uint32_t size;
    EXPECT_EQ(RiffGetChunk(inPlace, 1, &size), image.data() + 13);
    image[13] = 'D';
    EXPECT_EQ(Chunk(inPlace, 1), "Data");
    EXPECT_EQ(Chunk(copy, 1), "data");
    RiffReleaseChunk(inPlace, 1);
    HandleClose(HandleOf(inPlace));
    HandleClose(HandleOf(copy));
}

TEST(Riff, WritableOpenReplacesAndAddsChunks) {
    const Bytes image = Image(2).Chunk(1, "one").Chunk(2, "two").bytes;
    HRiff riff = RiffOpen(kRiffWritable, static_cast<uint32_t>(image.size()), image.data());
    Fill(riff, 1, "uno");
    Fill(riff, 3, "tres");
    Fill(riff, 2, "");
    EXPECT_EQ(Write(riff), Image(2).Chunk(1, "uno").Chunk(3, "tres").bytes);
    HandleClose(HandleOf(riff));

    HRiff addOnly = RiffOpen(kRiffAddOnly, static_cast<uint32_t>(image.size()), image.data());
    Fill(addOnly, 9, "new");
    EXPECT_ASSERTS(RiffChunkBegin(addOnly, 1));
    EXPECT_EQ(Write(addOnly), Image(2).Chunk(1, "one").Chunk(2, "two").Chunk(9, "new").bytes);
    HandleClose(HandleOf(addOnly));
}

TEST(Riff, MisuseFailsItsAssertion) {
    EXPECT_ASSERTS(RiffCreate(0));
    EXPECT_ASSERTS(RiffCreate(9));
    const Bytes image = Image(1).Chunk(1, "a").Chunk(2, "b").bytes;
    HRiff readOnly = RiffOpen(0, static_cast<uint32_t>(image.size()), image.data());
    EXPECT_ASSERTS(RiffChunkBegin(readOnly, 3));
    EXPECT_ASSERTS(RiffChunkEnd(readOnly, 1));
    EXPECT_ASSERTS(RiffReleaseChunk(readOnly, 1));  // nobody reads it
    EXPECT_ASSERTS(RiffReleaseChunk(readOnly, 5));  // absent
    uint32_t size;
    EXPECT_ASSERTS(RiffGetChunk(readOnly, 1, nullptr));
    EXPECT_ASSERTS(RiffGetChunk(nullptr, 1, &size));
    HandleClose(HandleOf(readOnly));

    HRiff riff = RiffCreate(1);
    Fill(riff, 1, "a");
    ASSERT_NE(RiffGetChunk(riff, 1, &size), nullptr);
    EXPECT_ASSERTS(RiffChunkBegin(riff, 1));  // while read
    RiffReleaseChunk(riff, 1);
    RiffChunkBegin(riff, 1);
    EXPECT_ASSERTS(RiffChunkBegin(riff, 1));  // twice
    EXPECT_ASSERTS(RiffGetChunk(riff, 1, &size));
    EXPECT_ASSERTS(RiffReleaseChunk(riff, 1));
    CArray<uint8_t> out;
    EXPECT_ASSERTS(RiffWrite(riff, &out));  // a chunk is still open
    RiffChunkEnd(riff, 1);
    EXPECT_ASSERTS(RiffChunkEnd(riff, 1));  // not open any more
    RiffChunkBegin(riff, 2);
    EXPECT_ASSERTS(RiffGetChunk(riff, 2, &size));  // new and still empty, but open
    RiffChunkEnd(riff, 2);
    EXPECT_ASSERTS(RiffChunkEnd(riff, 6));  // absent
    // Handles of key 0 are checked by kind.
    HProfile profile = ProfileCreate();
    EXPECT_ASSERTS(RiffGetChunk(HandleAs<HRiff>(HandleOf(profile)), 1, &size));
    HandleClose(HandleOf(profile));
    HandleClose(HandleOf(riff));
}
