// Map knowledge: the explored map against a python model of the band
// stream (tests/Client/Char/explored_map_model.py), the band and marking
// cases that show the coding's edges, the messages that are dropped, the
// markers, the location bit sets and what the handlers post.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliMsg.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// One post as plain words, compared by value; the payload's own types hold pointers that would be
// useless once the post has ended.
struct MapUi {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const MapUi &) const = default;
};
// Lets a failed comparison print the posts readably, in hex. The stream is set back to decimal, as
// it is the caller's.
std::ostream &operator<<(std::ostream &out, const MapUi &m) {
    out << std::hex << "{0x" << m.code << ":";
    for (uint32_t w : m.words)
        out << " " << w;
    return out << "}" << std::dec;
}
using MapUis = std::vector<MapUi>;
MapUis *g_mapUi = nullptr;

// The bits of a float as a word, so coordinates fit the same word lists and are compared exactly.
uint32_t MapBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Copies each post's payload as it happens (it lives for the post only).
void MapRecordUi(uint32_t code, uintptr_t data) {
    MapUi m{code, {}};
    const auto *words = reinterpret_cast<const uint32_t *>(data);
    switch (code) {
    case UI_MSG_EXPLORED_CHANGED:
    case UI_MSG_LOCATION_BITS:
    case UI_MSG_MAP_MARKER:
        // For these codes data is the value itself, such as the marker's slot; words must not be
        // read through here.
        m.words = {uint32_t(data)};
        break;
    case UI_MSG_LOCATION_BIT_SET:
        m.words.assign(words, words + 2);
        break;
    case UI_MSG_COMPASS_POINT:
        m.words.assign(words, words + 3);
        break;
    case UI_MSG_MAP_VIEW_POSITION: {
        const auto *p = reinterpret_cast<const AgentPosition *>(data);
        m.words = {MapBits(p->x), MapBits(p->y), p->plane, p->trapezoid};
        break;
    }
    case UI_MSG_COMPASS_POINTS: {
        const auto *p = reinterpret_cast<const ChCliCompassPoints *>(data);
        m.words = {p->a, p->b, p->count};
        // The conversion extends the sign: x = -1 is recorded as 0xFFFFFFFF.
        for (uint32_t i = 0; i < p->count; ++i)
            m.words.insert(m.words.end(), {uint32_t(p->points[i].x), uint32_t(p->points[i].y)});
        break;
    }
    case UI_MSG_LOCATION_LIST: {
        const auto *p = reinterpret_cast<const ChCliLocationList *>(data);
        // The title has no length in front of it and is read up to its terminator, one word per
        // character, so an empty title adds nothing before the count.
        for (const char16_t *c = p->title; *c; ++c)
            m.words.push_back(*c);
        m.words.insert(m.words.end(), {p->count, p->byteValue});
        // All eight words of an entry are recorded although 0x99 brings four, so that the other
        // four are seen to be 0.
        for (uint32_t i = 0; i < p->count; ++i)
            m.words.insert(m.words.end(), p->entries[i].words, p->entries[i].words + 8);
        break;
    }
    case UI_MSG_LOCATION_VALUES: {
        const auto *p = reinterpret_cast<const ChCliLocationValues *>(data);
        // A pointer's value can't be expected in a test, so it is reduced to whether there is one.
        m.words = {p->zero, p->count, p->entries ? 1u : 0u, p->flags2, p->flags1};
        for (uint32_t i = 0; i < p->count; ++i)
            m.words.insert(m.words.end(), {p->entries[i].kind, p->entries[i].values[0], p->entries[i].values[1],
                                           p->entries[i].values[2]});
        break;
    }
    default:
        // A code without a case is still recorded, with a word no expectation holds, so an
        // unexpected post fails the comparison instead of passing unseen.
        m.words = {0xdeadu};
    }
    g_mapUi->push_back(m);
}

class MapScope : public ChCliScope {
public:
    // Works on a copy of the world with just postUi replaced. The recorder finds the list through
    // g_mapUi, which the destructor clears because ui goes away with the scope.
    MapScope() {
        g_mapUi = &ui;
        m_world = *context->world;
        m_world.postUi = MapRecordUi;
        context->world = &m_world;
    }
    ~MapScope() { g_mapUi = nullptr; }
    // Hands out the posts and leaves the list empty, so each check covers what came since the one
    // before.
    MapUis TakeUi() {
        MapUis out;
        out.swap(ui);
        return out;
    }
    std::vector<uint32_t> Explored() const {
        return {context->exploredMap.begin(), context->exploredMap.end()};
    }
    // The stream through 0x8b and 0x8a pieces of the given word counts.
    void Send(uint32_t width, uint32_t height, const std::vector<uint8_t> &stream,
              const std::vector<uint32_t> &pieces) {
        // 0x8b names the length in bytes, while 0x8a carries whole words. The stream is therefore
        // padded with zeros to a multiple of 4: 6 bytes become 8, sent as two words, of which the
        // handler was told that 6 count.
        ChCliOnMsg8b(width, height, uint32_t(stream.size()));
        std::vector<uint8_t> padded = stream;
        padded.resize((stream.size() + 3) / 4 * 4);
        size_t at = 0;
        for (uint32_t n : pieces) {
            // A piece can have at most 64 words, and the pieces together no more than the padded
            // stream, as neither is checked here.
            uint32_t words[64];
            std::memcpy(words, padded.data() + at, size_t(n) * 4);
            ChCliOnMsg8a(n, words);
            at += size_t(n) * 4;
        }
    }
    MapUis ui;

private:
    ChCliWorld m_world{};
};

// Calls the decoder directly, without the messages and their size rules. The stream is taken by
// value, so the decoder is given a copy of the case's bytes.
std::vector<uint32_t> Decoded(uint32_t width, uint32_t height, std::vector<uint8_t> stream) {
    CBitArray bits{4};
    ChCliExploredDecode(&bits, width, height, stream.data(), uint32_t(stream.size()));
    return {bits.begin(), bits.end()};
}

// ---------------------------------------------------------------------------
// The explored map
// ---------------------------------------------------------------------------
TEST(ChCliExplored, StreamsInPiecesDecodeAsThePythonModel) {
    TempDir dir;
    const std::string path = dir.Path() + "/explored.bin";
    // The model writes its cases to a file: their number, then for each the width, height, stream
    // size and piece count, the piece sizes, the stream's bytes without padding, and the expected
    // words with their count in front.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/explored_map_model.py") + " cases " + path);
    // Stops here if the model could not run, as everything below reads its file.
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // Reads the next word in the machine's byte order and moves on. It doesn't look for the end of
    // the data; that the layout was followed to the last byte is checked after the loop.
    auto word = [&] {
        uint32_t w = 0;
        std::memcpy(&w, data.data() + at, 4);
        at += 4;
        return w;
    };
    const uint32_t cases = word();
    // A floor on the number of cases, so an empty or nearly empty file can't pass as a success.
    ASSERT_GE(cases, 100u);
    for (uint32_t c = 0; c < cases; ++c) {
        MapScope scope;
        // The declarators of one declaration are evaluated left to right, which the order in the
        // file needs; as arguments of a single call these reads could happen in any order.
        const uint32_t width = word(), height = word(), size = word(), pieceCount = word();
        std::vector<uint32_t> pieces;
        for (uint32_t i = 0; i < pieceCount; ++i)
            pieces.push_back(word());
        const std::vector<uint8_t> stream(data.begin() + at, data.begin() + at + size);
        at += size;
        std::vector<uint32_t> expected(word());
        for (uint32_t &w : expected)
            w = word();
        scope.Send(width, height, stream, pieces);
        EXPECT_EQ(scope.Explored(), expected) << "case " << c << ", " << width << " x " << height;
        const ChCliExploredSize announced = ChCliGetExploredSize();
        EXPECT_EQ(announced.width, width);
        EXPECT_EQ(announced.height, height);
        // The stream is no longer held once it has been decoded, and the decoding posts no UI
        // message; the post on a change belongs to 0x8c.
        EXPECT_EQ(scope.context->mapKnow.stream.count, 0u) << "the staging is freed once decoded";
        EXPECT_TRUE(scope.ui.empty());
    }
    EXPECT_EQ(at, data.size());
}

TEST(ChCliExplored, BandCodingEdges) {
    // One band of a 32-wide map: 16 rows of 32 cells, 512 bits in 16 words.
    std::vector<uint32_t> ones(16, 0xFFFFFFFFu);
    struct Case {
        const char *what;
        uint32_t width, height;
        std::vector<uint8_t> stream;
        // A band is a 16-bit length, low byte first, and that many bytes of runs, clear and set in
        // turn, starting with clear. A byte of 255 continues the run with the next byte. The first
        // run counts as written, a later one is 1 longer, as it can't be empty. So {2, 0, 0x1f,
        // 0x00} is 31 clear cells and 1 set.
        std::vector<uint32_t> expected;
    } cases[] = {
        {"two bands of a first run 0 and no more", 64, 32, {1, 0, 0, 1, 0, 0}, std::vector<uint32_t>(64, 0)},
        {"31 clear then 1 set", 32, 16, {2, 0, 0x1f, 0x00}, [] {
             std::vector<uint32_t> w(16, 0);
             w[0] = 0x80000000u;
             return w;
         }()},
        {"255 255 10 is 520 for a first run", 64, 16, {4, 0, 255, 255, 10, 23}, [] {
             // 255 + 255 + 10 = 520 clear cells, then 23 + 1 = 24 set ones, which end at 544, a
             // whole word; a run ending inside the word would not have been stored.
             std::vector<uint32_t> w(32, 0);
             w[16] = 0xFFFFFF00u;  // bits 520..543
             return w;
         }()},
        {"255 255 10 is 521 for a later run", 64, 16, {5, 0, 0, 255, 255, 10, 22}, [&] {
             std::vector<uint32_t> w(32, 0);
             std::fill(w.begin(), w.begin() + 16, 0xFFFFFFFFu);
             // After an empty clear run come 521 set cells, 0 to 520, that is 16 full words and 9
             // bits. The last byte, 22, adds 23 clear cells to complete word 16.
             w[16] = 0x1FFu;  // bits 512..520
             return w;
         }()},
        {"an incomplete last word is not stored", 32, 16, {2, 0, 0, 4}, std::vector<uint32_t>(16, 0)},
        {"runs past a band stop at its end", 32, 32, {5, 0, 0, 255, 255, 255, 0, 2, 0, 31, 0},
         [&] {
             // The second run of 255 * 3 + 0 + 1 = 766 cells is cut at the band's 512. The next
             // band starts at its own length, not where the run would have ended, and gives 31
             // clear cells and 1 set.
             std::vector<uint32_t> w = ones;
             w.resize(32, 0);
             w[16] = 0x80000000u;
             return w;
         }()},
        {"rows past the last whole band stay clear", 32, 20, {4, 0, 0, 255, 255, 1}, [&] {
             // Rows 16 to 19 don't fill a band of 16, so no bytes describe them, though the map
             // still has their words.
             std::vector<uint32_t> w = ones;
             w.resize(20, 0);
             return w;
         }()},
        {"a stream of one byte decodes nothing", 32, 16, {9}, std::vector<uint32_t>(16, 0)},
        {"a band length past the stream ends at it", 32, 16, {200, 0, 0, 63}, [] {
             // The length says 200 but two bytes are left: an empty clear run and 63 + 1 = 64 set
             // cells, two full words.
             std::vector<uint32_t> w(16, 0);
             w[0] = 0xFFFFFFFFu;
             w[1] = 0xFFFFFFFFu;
             return w;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decoded(c.width, c.height, c.stream), c.expected) << c.what;
}

TEST(ChCliExplored, EmptyStreamGivesAClearMapAtOnce) {
    MapScope scope;
    // Two bands of 64 x 16 = 1024 cells: each has an empty clear run and one of 255 * 4 + 3 + 1 =
    // 1024 set cells. That is 16 bytes, so one piece of four words completes the stream.
    scope.Send(64, 32, {6, 0, 0, 255, 255, 255, 255, 3, 6, 0, 0, 255, 255, 255, 255, 3}, {4});
    ASSERT_EQ(scope.Explored(), std::vector<uint32_t>(64, 0xFFFFFFFFu));
    // A length of 0 means that no piece will follow, so the map is replaced at once: 96 x 16 / 32
    // = 48 clear words, with nothing left of the full map before it.
    ChCliOnMsg8b(96, 16, 0);
    EXPECT_EQ(scope.Explored(), std::vector<uint32_t>(48, 0));
    EXPECT_EQ(ChCliGetMapState().width, 96u);
    EXPECT_EQ(ChCliGetMapState().height, 16u);
    // The state points to the context's own bit set, not to a copy.
    EXPECT_EQ(ChCliGetMapState().bits, &scope.context->exploredMap);
}

// A message the handler's rules forbid leaves the map and the staging as
// they were and logs one line naming the handler.
TEST(ChCliExplored, MessagesBreakingTheRulesAreDropped) {
    // The limits are tried just past their edge: 4096 x 4097 is one row above 16,777,216 cells,
    // and on a 64 x 32 map the last cell is 63, 31. 65536 x 65536 is 2 to the 32nd, which in 32
    // bits would be 0 and look like a small map.
    struct Case {
        const char *what;
        const char *handler;
        void (*send)();
    } cases[] = {
        {"a width not a multiple of 32", "ChCliOnMsg8b", [] { ChCliOnMsg8b(33, 16, 0); }},
        {"a map above 16,777,216 cells", "ChCliOnMsg8b", [] { ChCliOnMsg8b(4096, 4097, 10); }},
        {"a size whose 32-bit product wraps to 0", "ChCliOnMsg8b", [] { ChCliOnMsg8b(65536, 65536, 0); }},
        {"a stream longer than the largest map needs", "ChCliOnMsg8b",
         [] { ChCliOnMsg8b(32, 16, uint32_t(kChCliExploredMaxStream + 1)); }},
        {"a piece with no stream awaited", "ChCliOnMsg8a",
         [] {
             const uint32_t w[1] = {0xFFFF0002u};
             ChCliOnMsg8a(1, w);
         }},
        {"a cell past the width", "ChCliOnMsg8c", [] { ChCliOnMsg8c(64, 0); }},
        {"a cell past the height", "ChCliOnMsg8c", [] { ChCliOnMsg8c(0, 32); }},
    };
    for (const Case &c : cases) {
        MapScope scope;
        // A clear map of known size with no stream awaited, so that a changed width, a set cell or
        // bytes left in the staging can be seen.
        ChCliOnMsg8b(64, 32, 0);
        // Starts after the valid 0x8b, so the line found comes from the message under test.
        LogCapture log;
        c.send();
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.handler), std::string::npos) << c.what << ": " << lines;
        EXPECT_EQ(scope.Explored(), std::vector<uint32_t>(64, 0)) << c.what;
        EXPECT_EQ(ChCliGetExploredSize().width, 64u) << c.what;
        EXPECT_EQ(scope.context->mapKnow.stream.count, 0u) << c.what;
        EXPECT_TRUE(scope.ui.empty()) << c.what;
    }
}

TEST(ChCliExplored, PiecePastTheStreamIsDroppedAndALaterStreamReplacesThePending) {
    MapScope scope;
    // The first stream stops half way; a new 0x8b starts over.
    ChCliOnMsg8b(32, 16, 8);
    const uint32_t half[1] = {0x00000004u};
    ChCliOnMsg8a(1, half);
    // The new stream is four bytes: an empty clear run and 31 + 1 = 32 set cells. If the half
    // stream's bytes had stayed in front of it, word 0 would not come out full.
    scope.Send(32, 16, {2, 0, 0, 31}, {1});
    const std::vector<uint32_t> decoded = scope.Explored();
    EXPECT_EQ(decoded[0], 0xFFFFFFFFu);
    LogCapture log;
    const uint32_t more[1] = {0x00ff0002u};
    // The stream is complete, so no more bytes are awaited; the extra piece is logged and the
    // decoded map stays.
    ChCliOnMsg8a(1, more);
    EXPECT_NE(log.Take().find("ChCliOnMsg8a"), std::string::npos);
    EXPECT_EQ(scope.Explored(), decoded);
}

TEST(ChCliExplored, MarkingACellMarksItsThreeByThreeNeighbourhood) {
    struct Case {
        uint32_t x, y;
        // The first two cases are corners, where the neighbourhood is cut to four cells and must
        // not wrap to the other side of the map. The third has all nine, spread over two words in
        // each row, since cell 31 ends one word and 32 starts the next.
        std::vector<uint32_t> cells;  // x + row * 64
    } cases[] = {
        {0, 0, {0, 1, 64, 65}},
        {63, 31, {62 + 30 * 64, 63 + 30 * 64, 62 + 31 * 64, 63 + 31 * 64}},
        {31, 5, {30 + 4 * 64, 31 + 4 * 64, 32 + 4 * 64, 30 + 5 * 64, 31 + 5 * 64, 32 + 5 * 64, 30 + 6 * 64,
                 31 + 6 * 64, 32 + 6 * 64}},
    };
    for (const Case &c : cases) {
        MapScope scope;
        ChCliOnMsg8b(64, 32, 0);
        ChCliOnMsg8c(c.x, c.y);
        std::vector<uint32_t> expected(64, 0);
        for (uint32_t cell : c.cells)
            expected[cell / 32] |= 1u << (cell % 32);
        EXPECT_EQ(scope.Explored(), expected) << c.x << ", " << c.y;
        // One post for the whole neighbourhood, not one per cell.
        EXPECT_EQ(scope.TakeUi(), (MapUis{{UI_MSG_EXPLORED_CHANGED, {0}}}));
    }
    MapScope none;
    ChCliOnMsg8c(0, 0);
    EXPECT_TRUE(none.ui.empty()) << "no map, no change";
}

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------
TEST(ChCliMapMarkers, SetChangeRemoveAndQueries) {
    MapScope scope;
    const AgentPosition at{1.5f, -2.0f, 3, 99};
    ChCliOnMsg8d(4, &at, 7, 8, 9, u"Tolv");
    ChCliOnMsg8d(2, &at, 1, 2, 3, u"Vd");
    // 0x90 replaces the byte value, 7 by 70, and 0x91 the second value, 9 by 90; the 8 between
    // them stays.
    ChCliOnMsg90(4, 70);
    ChCliOnMsg91(4, 90);
    ChCliMapMarkerInfo info{};
    ASSERT_EQ(ChCliGetMapMarker(4, &info), 1u);
    EXPECT_EQ(info.index, 4u);
    EXPECT_EQ(info.x, 1.5f);
    EXPECT_EQ(info.y, -2.0f);
    EXPECT_EQ(info.plane, 3u);
    // The position's fourth field, 99, is not kept.
    EXPECT_EQ(info.spare, 0u);
    EXPECT_EQ(info.byteValue, 70u);
    EXPECT_EQ(info.value1, 8u);
    EXPECT_EQ(info.value2, 90u);
    EXPECT_EQ(std::u16string(info.name), u"Tolv");
    EXPECT_EQ(scope.TakeUi(), (MapUis{{UI_MSG_MAP_MARKER, {4}},
                                      {UI_MSG_MAP_MARKER, {2}},
                                      {UI_MSG_MAP_MARKER, {4}},
                                      {UI_MSG_MAP_MARKER, {4}}}));

    // Unused slots (3, past the end) read as all-zero markers.
    for (uint32_t slot : {3u, 5u, 1000u}) {
        // Filled with junk first, so that a query which returned 0 without clearing the result
        // would be noticed.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(ChCliGetMapMarker(slot, &info), 0u) << slot;
        EXPECT_EQ(info.index, 0u);
        EXPECT_EQ(info.name, nullptr);
        EXPECT_EQ(info.value2, 0u);
    }

    // Slot 4 was set before slot 2, but the walk goes by slot and passes over the unused ones.
    uint32_t cursor = 0;
    std::vector<uint32_t> seen;
    while (ChCliMapMarkerEnum(&cursor, &info))
        seen.push_back(info.index);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4}));

    // A removed slot ignores changes and is no longer enumerated.
    ChCliOnMsg8f(4);
    // Neither the changes nor the second removal finds a marker in slot 4, and slot 77 is past the
    // table. The one post expected below is that of the first 0x8f.
    ChCliOnMsg91(4, 5);
    ChCliOnMsg90(4, 5);
    ChCliOnMsg8f(4);
    ChCliOnMsg91(77, 5);
    EXPECT_EQ(scope.TakeUi(), (MapUis{{UI_MSG_MAP_MARKER, {4}}}));
    EXPECT_EQ(ChCliGetMapMarker(4, &info), 0u);
    // The table keeps the slot, and its values and name are cleared, so a query can't return the
    // old ones.
    const ChCliMapMarker &slot4 = scope.context->mapKnow.markers[4];
    EXPECT_EQ(slot4.value2, 0u);
    EXPECT_EQ(slot4.name, nullptr);
    cursor = 0;
    seen.clear();
    while (ChCliMapMarkerEnum(&cursor, &info))
        seen.push_back(info.index);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2}));

    // Slot 0's stored index 0 always equals its slot.
    ChCliOnMsg91(0, 6);
    // A slot counts as used if its stored index equals its number. An empty slot 3 holds index 0
    // and ignores changes, whereas slot 0 passes the test without having been set.
    EXPECT_EQ(scope.context->mapKnow.markers[0].value2, 6u);
}

TEST(ChCliMapMarkers, IndexPastTheTableBoundIsDropped) {
    MapScope scope;
    const AgentPosition at{0, 0, 0, 0};
    LogCapture log;
    // The bound itself is the first index refused. The table must not have grown, which the count
    // of 0 below shows.
    ChCliOnMsg8d(kChCliMaxTableIndex, &at, 1, 2, 3, u"x");
    EXPECT_NE(log.Take().find("ChCliOnMsg8d"), std::string::npos);
    EXPECT_EQ(scope.context->mapKnow.markers.count, 0u);
    EXPECT_TRUE(scope.ui.empty());
}

// ---------------------------------------------------------------------------
// Location bit sets
// ---------------------------------------------------------------------------
TEST(ChCliLocation, BitsAAndBPairTheSets) {
    // Location 40 is bit 8 of word 1, as 40 = 32 + 8.
    const uint32_t bit40 = 1u << 8;
    struct Case {
        const char *what;
        std::vector<uint32_t> set1, set2;
        uint32_t expected;
    } cases[] = {
        {"set 1 only", {0, bit40}, {}, 2},
        {"both", {0, bit40}, {0xFFFFFFFFu, bit40}, 3},
        {"set 2 only", {1}, {0, bit40 | 1}, 1},
        {"sets of a single word", {0xFFFFFFFFu}, {0xFFFFFFFFu}, 0},
    };
    for (const Case &c : cases) {
        MapScope scope;
        // The same two sets are sent as 1 and 2 and again as 3 and 4, so the A and B queries must
        // agree.
        ChCliOnMsg95(uint32_t(c.set1.size()), c.set1.data(), uint32_t(c.set2.size()), c.set2.data(),
                     uint32_t(c.set1.size()), c.set1.data(), uint32_t(c.set2.size()), c.set2.data(), 0, nullptr);
        EXPECT_EQ(ChCliGetLocationBitsA(40), c.expected) << c.what;
        EXPECT_EQ(ChCliGetLocationBitsB(40), c.expected) << c.what;
        EXPECT_EQ(scope.TakeUi(), (MapUis{{UI_MSG_LOCATION_BITS, {0}}}));
    }
}

TEST(ChCliLocation, MessagesSetClearAndReplaceTheSets) {
    MapScope scope;
    // 0x95: trailing zero words trimmed; set 5 empty.
    const uint32_t a[3] = {5, 0, 0};
    const uint32_t b[2] = {0, 1};
    // The sets come as pairs of count and words, and a count of 0 may have a null pointer. {5, 0,
    // 0} is kept as one word, while {0, 1} keeps both, since its last is not zero.
    ChCliOnMsg95(3, a, 2, b, 0, nullptr, 1, a, 0, nullptr);
    EXPECT_EQ(ChCliGetLocationSet1()->count, 1u);
    EXPECT_EQ(ChCliGetLocationSet2()->count, 2u);
    EXPECT_EQ(ChCliGetLocationSet3()->count, 0u);
    EXPECT_EQ(ChCliGetLocationSet(4)->data[0], 5u);

    // 0x96: flags bit 2 picks sets 3 and 4; bits 0 and 1 set or clear.
    ChCliOnMsg96(70, 4 | 1);
    EXPECT_EQ(ChCliGetLocationBitsB(70), 2u);
    EXPECT_EQ(ChCliGetLocationSet3()->count, 3u);
    ChCliOnMsg96(70, 4 | 2);
    EXPECT_EQ(ChCliGetLocationBitsB(70), 1u);
    EXPECT_EQ(ChCliGetLocationSet3()->count, 0u) << "clearing the only set bit empties the set";
    // Clearing bit 32 of set 2 drops its last word; bit 0 of set 1 stays.
    ChCliOnMsg96(32, 0);
    EXPECT_EQ(ChCliGetLocationSet2()->count, 0u);
    EXPECT_EQ(ChCliGetLocationSet1()->count, 1u);
    ChCliOnMsg96(0, 0);
    EXPECT_EQ(ChCliGetLocationSet1()->data[0], 4u);
    // Clearing a bit of an earlier word keeps the count.
    ChCliOnMsg96(100, 1);
    ChCliOnMsg96(2, 0);
    EXPECT_EQ(ChCliGetLocationSet1()->count, 4u);
    // A bit number is the 16 bits the wire carries.
    ChCliOnMsg96(0xFFFF0003u, 1);
    EXPECT_EQ(ChCliGetLocationBitsA(3), 2u);

    scope.TakeUi();
    ChCliOnMsg9a(200, 17);
    EXPECT_EQ(ChCliGetLocationSet5()->count, 7u);
    // 200 = 6 * 32 + 8, so bit 8 of the seventh word. The 17 is passed on in the post.
    EXPECT_EQ(ChCliGetLocationSet5()->data[6], 1u << 8);
    EXPECT_EQ(scope.TakeUi(), (MapUis{{UI_MSG_LOCATION_BIT_SET, {200, 17}}}));
    EXPECT_EQ(ChCliGetServerBitSet(), &scope.context->serverBits);
}

TEST(ChCliLocation, SetOfMoreThan32WordsIsDropped) {
    MapScope scope;
    const std::vector<uint32_t> many(33, 1);
    LogCapture log;
    // The second set is one word too long. The first would be valid, yet it isn't stored either:
    // the message is refused as a whole, before any set changes.
    ChCliOnMsg95(1, many.data(), 33, many.data(), 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_NE(log.Take().find("ChCliOnMsg95"), std::string::npos);
    EXPECT_EQ(ChCliGetLocationSet1()->count, 0u);
    EXPECT_TRUE(scope.ui.empty());
}

// ---------------------------------------------------------------------------
// Map view position, entry lists, values and the compass
// ---------------------------------------------------------------------------
TEST(ChCliMapPosts, ViewPositionListsValuesAndCompass) {
    MapScope scope;
    AgentPosition position{};
    // Before the first 0x67 the position reads as no coordinate, not as 0, 0.
    ChCliGetMapPosition(&position);
    EXPECT_EQ(position.x, kChCliNoCoordinate);
    EXPECT_EQ(position.y, kChCliNoCoordinate);

    const AgentPosition view{10.0f, 20.0f, 2, 55};
    ChCliOnMsg67(&view);
    ChCliGetMapPosition(&position);
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(position.plane, 2u);
    // The trapezoid sent, 55, is not kept.
    EXPECT_EQ(position.trapezoid, 0u);

    // 0x99 only collects entries, without a post; 0x98 posts them all under its title and then
    // frees the list. The expected words show 4 given and 4 zero words for each of the two
    // entries.
    ChCliOnMsg99(1, 2, 3, 4);
    ChCliOnMsg99(5, 6, 7, 8);
    ChCliOnMsg98(9, u"Ab");
    ChCliOnMsg98(3, u"");  // the list was freed: an empty one
    EXPECT_EQ(scope.context->locationEntries.count, 0u);

    // 0xFF comes back as 3 and 6 as 2, their low two bits. The three values 11, 12, 13 are posted
    // as 11, 13, 12.
    ChCliOnMsg97(0xFF, 0x6, 11, 12, 13);
    // Posts the flags with a count of 0 and no entries pointer.
    ChCliOnMsg97(1, 2, 0, 12, 0);

    // Negative 16-bit coordinates have to keep their sign: -32768 is expected as 0xFFFF8000, not
    // as 0x8000.
    const ChCliMsgPair pairs[2] = {{-1, 2}, {300, -32768}};
    ChCliOnMsg92(7, 8, 2, pairs);
    ChCliOnMsg93(&pairs[1], 44);

    // One list for all the messages above, so their order is checked as well as their payloads.
    EXPECT_EQ(scope.TakeUi(),
              (MapUis{{UI_MSG_MAP_VIEW_POSITION, {MapBits(10.0f), MapBits(20.0f), 2, 0}},
                      {UI_MSG_LOCATION_LIST, {'A', 'b', 2, 9, 1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0}},
                      {UI_MSG_LOCATION_LIST, {0, 3}},
                      {UI_MSG_LOCATION_VALUES, {0, 1, 1, 2, 3, 4, 11, 13, 12}},
                      {UI_MSG_LOCATION_VALUES, {0, 0, 0, 2, 1}},
                      {UI_MSG_COMPASS_POINTS, {7, 8, 2, 0xFFFFFFFFu, 2, 300, 0xFFFF8000u}},
                      {UI_MSG_COMPASS_POINT, {300, 0xFFFF8000u, 44}}}));
}

}  // namespace
