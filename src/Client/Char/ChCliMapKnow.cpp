// Map knowledge: the explored-area bit map with its staged run-length
// stream, the map markers, the five location bit sets, the map view
// position, location entry lists and compass points, with their queries.
#include "Client/Char/ChCliMapKnow.h"

#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Turns server messages into the client's map state and answers queries on it. An announced
// explored-area stream collects in mapKnow until its last byte arrives; only then does its
// decoding replace the context's exploredMap and size, so readers keep the previous map meanwhile.
// Marker, position and location-bit handlers store first and post after, so a window that reads
// back through the queries sees the new values. Location entries pile up until a list message
// posts and frees them, while compass points and location values are passed on without being
// stored.
constexpr uint32_t kMapKnowBandRows = 16;
constexpr uint32_t kMapKnowLocationSets = 5;
constexpr uint32_t kMapKnowEntryKind = 4;

// The pointer travels as the message's integer word. Handlers here pass the address of a local, so
// the data is valid only until the handler returns and a receiver must not keep it.
void MapKnowPost(uint32_t code, const void *data) {
    ChCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(data));
}

// Sets bits [first, end) of the words (whole words at a time).
void MapKnowSetRange(uint32_t *words, uint64_t first, uint64_t end) {
    // Each pass stays inside one word. For [30, 70) the passes take 2 bits of word 0, all 32 of
    // word 1 and 6 of word 2.
    while (first < end) {
        const uint32_t shift = uint32_t(first % 32);
        const uint64_t take = std::min<uint64_t>(32 - shift, end - first);
        // A full word has its own case because shifting a 32-bit value by 32 is undefined.
        const uint32_t mask = take == 32 ? 0xFFFFFFFFu : ((1u << take) - 1) << shift;
        words[first / 32] |= mask;
        first += take;
    }
}

// A run's length: bytes added together while a byte is 255, stopping at
// the band's end.
uint64_t MapKnowRunLength(const uint8_t *stream, uint32_t *at, uint32_t end) {
    // The bytes 255, 255, 10 make 520. A length of exactly 255 needs a following 0 byte, or the
    // next run's byte would be added to it.
    uint64_t sum = 0;
    while (*at < end) {
        const uint8_t byte = stream[(*at)++];
        sum += byte;
        if (byte != 255)
            break;
    }
    return sum;
}

// Lays one band's runs into its words (bandBits bits, all clear before).
// Bits past the band are dropped; the bits of an incomplete last word are
// not stored.
void MapKnowDecodeBand(uint32_t *words, uint64_t bandBits, const uint8_t *stream, uint32_t at, uint32_t end) {
    uint64_t produced = 0;
    // Runs alternate between clear and set, starting with clear, so a band whose first cell is
    // explored begins with a run of 0.
    bool set = false, first = true;
    while (at < end) {
        uint64_t run = MapKnowRunLength(stream, &at, end);
        // Later runs are stored as length minus 1, since an empty one would be pointless; only the
        // first may be 0. The bytes 5, 2, 23 mean 5 clear, 3 set and 24 clear cells, which fills
        // word 0 with 0xE0.
        if (!first)
            run += 1;
        first = false;
        if (set && produced < bandBits)
            MapKnowSetRange(words, produced, std::min(produced + run, bandBits));
        // Counts clear runs and any bits past the band too, so the position stays right even where
        // nothing is written.
        produced += run;
        set = !set;
    }
    // The runs ended inside a word, so that whole word is wiped. With only the bytes 5 and 2 the
    // runs stop at bit 8 and the three set bits are lost again.
    if (produced < bandBits && produced % 32 != 0)
        words[produced / 32] = 0;
}

ChCliMapMarker *MapKnowValidMarker(ChCliContext *context, uint32_t index) {
    ChCliMapMarker *marker = ChCliIndexedFind(&context->mapKnow.markers, index);
    // The table can hold slots that were never set or were zeroed on removal; comparing the stored
    // index with the slot tells those from live markers.
    return marker && marker->index == index ? marker : nullptr;
}

// One word of a valid marker replaced and announced; other slots ignored.
void MapKnowMarkerChange(uint32_t index, uint32_t ChCliMapMarker::*field, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    if (ChCliMapMarker *marker = MapKnowValidMarker(context, index)) {
        marker->*field = value;
        context->world->postUi(UI_MSG_MAP_MARKER, index);
    }
}

void MapKnowMarkerInfo(const ChCliMapMarker &marker, ChCliMapMarkerInfo *out) {
    *out = {marker.index, marker.x,      marker.y,      marker.plane, marker.spare,
            marker.byteValue, marker.value1, marker.value2, marker.name};
}

// Clears a bit; when its word becomes 0 and is the last, the trailing zero
// words leave the set.
void MapKnowLocationClear(CBitArray *bits, uint32_t bit) {
    const uint32_t word = bit / 32;
    // A bit past the stored words already reads as 0, so there is nothing to clear and the set
    // need not grow.
    if (word >= bits->count)
        return;
    bits->data[word] &= ~(1u << (bit % 32));
    if (bits->data[word] != 0 || word + 1 != bits->count)
        return;
    // Words before the cleared one may have been zero for some time, so the trim walks back over
    // them too. With bits 5 and 70 set the count is 3; clearing bit 70 empties word 2, word 1 is
    // already 0, and the count drops to 1.
    uint32_t count = word;
    while (count > 0 && bits->data[count - 1] == 0)
        --count;
    bits->count = count;
}

void MapKnowLocationWrite(CBitArray *bits, uint32_t bit, bool on) {
    if (on)
        ChCliBitSetSet(bits, bit);
    else
        MapKnowLocationClear(bits, bit);
}

// Leaves a stream count and fill of 0, the state in which further stream pieces are refused. The
// staged width and height stay as they are.
void MapKnowStagingFree(ChCliMapKnowState *state) {
    ArrayDestroy(&state->stream);
    state->fill = 0;
}

// The staged stream is complete: the explored map becomes its decoding.
void MapKnowStagingDecode(ChCliContext *context) {
    ChCliMapKnowState &state = context->mapKnow;
    // Must run before the staging is freed, as it reads the stream from there. The new size is
    // stored right after, so bits and dimensions always change together.
    ChCliExploredDecode(&context->exploredMap, state.width, state.height, state.stream.data, state.stream.count);
    context->exploredWidth = state.width;
    context->exploredHeight = state.height;
    MapKnowStagingFree(&state);
}

}  // namespace

void ChCliRecordFree(ChCliMapMarker *record) {
    ChCliTextFree(&record->name);
}

// Touches only the mapKnow members; the decoded map, its size, the location sets and the entry
// list stay as they are.
void ChCliMapKnowRelease(ChCliContext *context) {
    ChCliListClear(&context->mapKnow.markers);
    MapKnowStagingFree(&context->mapKnow);
    context->mapKnow.width = 0;
    context->mapKnow.height = 0;
}

// ---------------------------------------------------------------------------
// The explored map's coding
// ---------------------------------------------------------------------------
void ChCliExploredDecode(CBitArray *bits, uint32_t width, uint32_t height, const uint8_t *stream, uint32_t size) {
    ASSERTMSG(width % 32 == 0, "an explored map's width is a multiple of 32");
    // Multiplied in 64 bits so that a size such as 65536 x 65536 fails the limit below instead of
    // wrapping to 0.
    const uint64_t cells = uint64_t(width) * height;
    ASSERTMSG(cells <= kChCliExploredMaxCells, "an explored map past its largest size");
    const uint32_t words = uint32_t(cells / 32);
    ArrayResize(bits, words, words);
    if (words)
        memset(bits->data, 0, size_t(words) * sizeof(uint32_t));
    // Without room for one band length the map stays all clear, which is how an announced stream
    // of 0 bytes gives an unexplored map.
    if (size < 2)
        return;
    // Only full bands are decoded; when the height is not a multiple of 16, the rows after the
    // last full band stay clear.
    const uint32_t bands = height / kMapKnowBandRows;
    // A band always fills whole words because the width is a multiple of 32: 64 cells a row give
    // 32 words a band.
    const uint32_t bandWords = width * kMapKnowBandRows / 32;
    uint32_t at = 0;
    // The position never passes size, because each band's end is capped to it, so the unsigned
    // subtraction cannot wrap.
    for (uint32_t band = 0; band < bands && size - at >= 2; ++band) {
        // The band's length is stored low byte first and does not count its own two bytes: 3, 0
        // means three run bytes, with the next band 5 bytes further on.
        const uint32_t length = uint32_t(stream[at]) | uint32_t(stream[at + 1]) << 8;
        // A length that reaches past the stream is cut to what is there, so a short last band
        // still decodes as far as it goes.
        const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(at) + 2 + length, size));
        MapKnowDecodeBand(bits->data + size_t(band) * bandWords, uint64_t(bandWords) * 32, stream, at + 2, end);
        at = end;
    }
}

void ChCliExploredSetRun(CBitArray *bits, uint32_t width, uint32_t first, uint32_t count) {
    ASSERTMSG(count > 0, "an explored run of no cells");
    // A run must not spill into the next row: at width 64, first 62 with count 3 would end at 65
    // and is refused.
    ASSERTMSG(width > 0 && first % width + uint64_t(count) <= width, "an explored run past its row");
    ASSERTMSG((uint64_t(first) + count - 1) / 32 < bits->count, "an explored run past the map's words");
    for (uint32_t bit = first; bit < first + count; ++bit)
        bits->data[bit / 32] |= 1u << (bit % 32);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void ChCliOnMsg8b(uint32_t width, uint32_t height, uint32_t size) {
    const uint64_t cells = uint64_t(width) * height;
    // These checks guard the decoder's asserts, which would otherwise be reached with values
    // straight from the message.
    if (width % 32 != 0 || cells > kChCliExploredMaxCells || size > kChCliExploredMaxStream) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg8b: explored map %u x %u with a %u-byte stream dropped", width,
                       height, size);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    ChCliMapKnowState &state = context->mapKnow;
    // A new announcement drops any half-received stream; pieces that follow count towards the new
    // one.
    MapKnowStagingFree(&state);
    state.width = width;
    state.height = height;
    // No pieces will follow an empty stream, so the map is completed here instead of in
    // ChCliOnMsg8a.
    if (size == 0) {
        MapKnowStagingDecode(context);
        return;
    }
    ArrayResize(&state.stream, size, size);
}

void ChCliOnMsg8a(uint32_t count, const uint32_t *elements) {
    ChCliContext *context = ChCliGetContext();
    ChCliMapKnowState &state = context->mapKnow;
    const uint32_t size = state.stream.count;
    if (count > 64) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg8a: %u words past the 64 of a piece dropped", count);
        return;
    }
    // Covers both a piece with no announcement before it and one after completion, since in either
    // case the stream's count and fill are 0.
    if (state.fill >= size) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg8a: %u words with no explored stream awaited dropped", count);
        return;
    }
    // Pieces come in whole words but the stream size is in bytes, so the tail of the last word is
    // cut: for 10 bytes, 3 words arrive and 10 of their 12 bytes are copied.
    const uint32_t bytes = uint32_t(std::min<uint64_t>(uint64_t(count) * 4, size - state.fill));
    if (bytes)
        memcpy(state.stream.data + state.fill, elements, bytes);
    state.fill += bytes;
    if (state.fill == size)
        MapKnowStagingDecode(context);
}

void ChCliOnMsg8c(uint32_t x, uint32_t y) {
    ChCliContext *context = ChCliGetContext();
    if (context->exploredMap.count == 0)
        return;
    // Uses the size of the decoded map, not the staged one, which may already describe the next
    // map while its stream is arriving.
    const uint32_t width = context->exploredWidth, height = context->exploredHeight;
    if (x >= width || y >= height) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg8c: cell (%u, %u) outside the %u x %u explored map dropped", x,
                       y, width, height);
        return;
    }
    const uint32_t left = x > 0 ? x - 1 : 0;
    const uint32_t right = std::min(x + 1, width - 1);
    // Explores the 3 x 3 block around the cell, clamped at the edges. At (0, 0) the rows are 0, 0
    // and 1; marking row 0 twice does no harm because bits are only ever switched on.
    const uint32_t rows[3] = {y > 0 ? y - 1 : 0, y, std::min(y + 1, height - 1)};
    for (uint32_t row : rows)
        ChCliExploredSetRun(&context->exploredMap, width, row * width + left, right - left + 1);
    MapKnowPost(UI_MSG_EXPLORED_CHANGED, nullptr);
}

void ChCliOnMsg8d(uint32_t index, const AgentPosition *point, uint32_t byte, uint32_t value1, uint32_t value2,
                  const char16_t *name) {
    // Checked before the touch below, which takes the index as the slot to fill.
    if (!ChCliTableIndexOk(index)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg8d: marker %u past the table's bound dropped", index);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    ChCliMapMarker *marker = ChCliIndexedTouch(&context->mapKnow.markers, index);
    // Storing the slot's own number is what makes the marker valid for the lookups. A message for
    // a slot in use overwrites the old marker.
    marker->index = index;
    marker->x = point->x;
    marker->y = point->y;
    marker->plane = point->plane;
    marker->spare = 0;
    marker->byteValue = byte;
    marker->value1 = value1;
    marker->value2 = value2;
    ChCliTextAssign(&marker->name, name);
    context->world->postUi(UI_MSG_MAP_MARKER, index);
}

void ChCliOnMsg8f(uint32_t index) {
    ChCliContext *context = ChCliGetContext();
    ChCliMapMarker *marker = MapKnowValidMarker(context, index);
    if (!marker)
        return;
    // The name is owned by the marker, so it is freed before the zeroing below wipes the pointer.
    ChCliRecordFree(marker);
    memset(static_cast<void *>(marker), 0, sizeof *marker);
    context->world->postUi(UI_MSG_MAP_MARKER, index);
}

void ChCliOnMsg90(uint32_t index, uint32_t byte) {
    MapKnowMarkerChange(index, &ChCliMapMarker::byteValue, byte);
}

void ChCliOnMsg91(uint32_t index, uint32_t value2) {
    MapKnowMarkerChange(index, &ChCliMapMarker::value2, value2);
}

void ChCliOnMsg95(uint32_t count1, const uint32_t *elements1, uint32_t count2, const uint32_t *elements2,
                  uint32_t count3, const uint32_t *elements3, uint32_t count4, const uint32_t *elements4,
                  uint32_t count5, const uint32_t *elements5) {
    const uint32_t counts[kMapKnowLocationSets] = {count1, count2, count3, count4, count5};
    const uint32_t *arrays[kMapKnowLocationSets] = {elements1, elements2, elements3, elements4, elements5};
    // All five counts are checked before the first set is written, so an oversized one leaves
    // every set unchanged.
    for (uint32_t count : counts) {
        if (count > 32) {
            LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg95: a location set of %u words past 32 dropped", count);
            return;
        }
    }
    ChCliContext *context = ChCliGetContext();
    for (uint32_t i = 0; i < kMapKnowLocationSets; ++i)
        BitArrayAssign(&context->locationBits[i], arrays[i], counts[i] * 4);
    MapKnowPost(UI_MSG_LOCATION_BITS, nullptr);
}

// The bit number is an int16 on the wire: its 16 bits are the bit.
void ChCliOnMsg96(uint32_t number, uint32_t flags) {
    // Flag 4 picks the pair: sets 1 and 2 without it, sets 3 and 4 with it. Both sets of the pair
    // are written, so flags 5 sets the bit in set 3 and clears it in set 4. The queries weigh the
    // first set double, so flags 1 reads back as 2 and flags 2 as 1.
    CBitArray *pair = &ChCliGetContext()->locationBits[(flags & 4) ? 2 : 0];
    // A sign-extended -1 becomes bit 65535, which also keeps the set within 2048 words.
    const uint32_t bit = number & 0xFFFF;
    MapKnowLocationWrite(&pair[0], bit, flags & 1);
    MapKnowLocationWrite(&pair[1], bit, flags & 2);
    MapKnowPost(UI_MSG_LOCATION_BITS, nullptr);
}

void ChCliOnMsg9a(uint32_t number, uint32_t byte) {
    const uint32_t bit = number & 0xFFFF;
    // Bits of the fifth set are only switched on here; ChCliOnMsg95 is the handler that can
    // replace the set and so clear them.
    ChCliBitSetSet(&ChCliGetContext()->locationBits[4], bit);
    const uint32_t payload[2] = {bit, byte};
    MapKnowPost(UI_MSG_LOCATION_BIT_SET, payload);
}

void ChCliOnMsg67(const AgentPosition *point) {
    ChCliContext *context = ChCliGetContext();
    context->mapViewPosition[0] = point->x;
    context->mapViewPosition[1] = point->y;
    context->mapViewPlane = point->plane;
    const AgentPosition copy{point->x, point->y, point->plane, 0};
    MapKnowPost(UI_MSG_MAP_VIEW_POSITION, &copy);
}

void ChCliOnMsg99(uint32_t byte, uint32_t value1, uint32_t value2, uint32_t value3) {
    // Value-initialised, so the words not assigned below are 0.
    ChCliLocationEntry entry{};
    entry.words[0] = byte;
    entry.words[1] = value1;
    entry.words[2] = value2;
    entry.words[3] = value3;
    ArrayPush(&ChCliGetContext()->locationEntries, entry);
}

void ChCliOnMsg98(uint32_t byte, const char16_t *title) {
    ChCliContext *context = ChCliGetContext();
    // The list points straight at the collected entries, so they are destroyed only after the
    // post. A list with no entries is still posted, with a count of 0.
    const ChCliLocationList list{title, context->locationEntries.count, context->locationEntries.data, byte};
    MapKnowPost(UI_MSG_LOCATION_LIST, &list);
    ArrayDestroy(&context->locationEntries);
}

void ChCliOnMsg97(uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t f5) {
    // The last two fields are stored swapped: f5 comes before f4.
    const ChCliLocationValueEntry entry{kMapKnowEntryKind, {f3, f5, f4}};
    // f4 does not count as content: with f3 and f5 both 0 no entry is posted, even if f4 is 7.
    const bool none = f3 == 0 && f5 == 0;
    const ChCliLocationValues values{0, none ? 0u : 1u, none ? nullptr : &entry, f2 & 3, f1 & 3};
    MapKnowPost(UI_MSG_LOCATION_VALUES, &values);
}

void ChCliOnMsg92(uint32_t a, uint32_t b, uint32_t count, const ChCliMsgPair *pairs) {
    ChCliCompassXY points[16];
    // The limit is the size of the local array, so it must be checked before the copy loop.
    if (count > std::size(points)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg92: %u compass points past 16 dropped", count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        points[i] = {pairs[i].low, pairs[i].high};
    const ChCliCompassPoints post{a, b, count, count ? points : nullptr};
    MapKnowPost(UI_MSG_COMPASS_POINTS, &post);
}

void ChCliOnMsg93(const ChCliMsgPair *pair, uint32_t value) {
    const ChCliCompassPoint post{pair->low, pair->high, value};
    MapKnowPost(UI_MSG_COMPASS_POINT, &post);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
void ChCliGetMapPosition(AgentPosition *out) {
    const ChCliContext *context = ChCliGetContext();
    *out = {context->mapViewPosition[0], context->mapViewPosition[1], context->mapViewPlane, 0};
}

ChCliExploredMap ChCliGetMapState() {
    const ChCliContext *context = ChCliGetContext();
    // Hands out a pointer to the live bits, so later explored cells show through it, while width
    // and height are copies that a newly decoded map leaves outdated.
    return {&context->exploredMap, context->exploredWidth, context->exploredHeight};
}

ChCliExploredSize ChCliGetExploredSize() {
    const ChCliContext *context = ChCliGetContext();
    return {context->exploredWidth, context->exploredHeight};
}

uint32_t ChCliGetMapMarker(uint32_t index, ChCliMapMarkerInfo *out) {
    const ChCliMapMarker *marker = ChCliIndexedFind(&ChCliGetContext()->mapKnow.markers, index);
    if (marker)
        ASSERTMSG(marker->index == 0 || marker->index == index, "a marker stored in another's slot");
    if (!marker || marker->index != index) {
        *out = {};
        return 0;
    }
    MapKnowMarkerInfo(*marker, out);
    return 1;
}

uint32_t ChCliMapMarkerEnum(uint32_t *cursor, ChCliMapMarkerInfo *out) {
    const ChCliPagedTable<ChCliMapMarker> &markers = ChCliGetContext()->mapKnow.markers;
    // With markers in slots 2 and 5 the cursor goes from 0 to 3, then to 6, then to the table's
    // count. Slot 0 is never listed, since its index equals the 0 of an unused slot.
    for (uint32_t slot = *cursor; slot < markers.count; ++slot) {
        if (markers[slot].index != 0) {
            *cursor = slot + 1;
            MapKnowMarkerInfo(markers[slot], out);
            return 1;
        }
    }
    *cursor = markers.count;
    return 0;
}

uint32_t ChCliGetLocationBitsA(uint32_t id) {
    const ChCliContext *context = ChCliGetContext();
    return ChCliBitSetTest(&context->locationBits[0], id) * 2 + ChCliBitSetTest(&context->locationBits[1], id);
}

uint32_t ChCliGetLocationBitsB(uint32_t id) {
    const ChCliContext *context = ChCliGetContext();
    return ChCliBitSetTest(&context->locationBits[2], id) * 2 + ChCliBitSetTest(&context->locationBits[3], id);
}

const CBitArray *ChCliGetLocationSet(uint32_t n) {
    ASSERTMSG(n >= 1 && n <= kMapKnowLocationSets, "location sets are numbered 1 to 5");
    // Callers count from 1 while the array counts from 0, so set 5 is the one ChCliOnMsg9a adds
    // to.
    return &ChCliGetContext()->locationBits[n - 1];
}

const CBitArray *ChCliGetServerBitSet() {
    return &ChCliGetContext()->serverBits;
}
