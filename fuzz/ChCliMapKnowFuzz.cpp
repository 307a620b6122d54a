// The character client's map knowledge handlers fed field values of any
// kind: explored-map announcements and stream pieces (0x8b, 0x8a), cells
// marked, markers, location sets, entry lists, values and compass points,
// then every query. A handler must apply the message or drop it: no
// assertion, no read outside its fields, no unbounded allocation, and the
// explored map always holds width x height / 32 words.
//
// Input: a sequence of steps. A byte b picks handler b % 16; its fields
// follow as little-endian words (zeros when the input ends). A word whose
// top byte is 0xA5 keeps its low 16 bits only, so small sizes, slots and
// cells come often. Step 15 decodes the input's next bytes directly as a
// band stream of a small map.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ChCliFuzzScope.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Reads what a broadcast's data points at, so a dangling one is the
// sanitizer's.
volatile uint32_t g_mapFuzzSink;
void MapFuzzReadUi(uint32_t code, uintptr_t data) {
    uint32_t sum = 0;
    switch (code) {
    case UI_MSG_EXPLORED_CHANGED:
    case UI_MSG_LOCATION_BITS:
    case UI_MSG_MAP_MARKER:
        sum = uint32_t(data);
        break;
    case UI_MSG_COMPASS_POINTS: {
        const auto *p = reinterpret_cast<const ChCliCompassPoints *>(data);
        for (uint32_t i = 0; i < p->count; ++i)
            sum += uint32_t(p->points[i].x + p->points[i].y);
        break;
    }
    case UI_MSG_LOCATION_LIST: {
        const auto *p = reinterpret_cast<const ChCliLocationList *>(data);
        for (const char16_t *c = p->title; *c; ++c)
            sum += *c;
        for (uint32_t i = 0; i < p->count; ++i)
            sum += p->entries[i].words[0] + p->entries[i].words[7];
        break;
    }
    case UI_MSG_LOCATION_VALUES: {
        const auto *p = reinterpret_cast<const ChCliLocationValues *>(data);
        for (uint32_t i = 0; i < p->count; ++i)
            sum += p->entries[i].values[2];
        break;
    }
    default:
        sum = *reinterpret_cast<const uint32_t *>(data);
    }
    g_mapFuzzSink = g_mapFuzzSink + sum;
}

// Names of fewer than 8 characters.
struct MapFuzzInput : ChCliFuzzInput {
    uint32_t Number() { return ChCliFuzzInput::Number(0xFFFF); }
    void Name(char16_t (&name)[8]) {
        const uint32_t n = Byte() % 8;
        uint32_t i = 0;
        for (; i < n; ++i)
            name[i] = char16_t(Word() & 0xFFFF);
        name[i] = 0;
    }
};

void MapFuzzStep(uint8_t pick, MapFuzzInput *in) {
    uint32_t words[5][32];
    uint32_t counts[5];
    char16_t name[8];
    switch (pick % 16) {
    case 0: {
        const uint32_t width = in->Number(), height = in->Number();
        ChCliOnMsg8b(width, height, in->Number());
        break;
    }
    case 1: {
        uint32_t piece[255];
        const uint32_t count = in->Byte();
        for (uint32_t i = 0; i < count; ++i)
            piece[i] = in->Word();
        ChCliOnMsg8a(count, piece);
        break;
    }
    case 2: {
        const uint32_t x = in->Number();
        ChCliOnMsg8c(x, in->Number());
        break;
    }
    case 3: {
        const uint32_t index = in->Number();
        const AgentPosition point{in->Float(), in->Float(), in->Byte(), 0};
        const uint32_t byte = in->Byte(), value1 = in->Word(), value2 = in->Word();
        in->Name(name);
        ChCliOnMsg8d(index, &point, byte, value1, value2, name);
        break;
    }
    case 4:
        ChCliOnMsg8f(in->Number());
        break;
    case 5: {
        const uint32_t index = in->Number();
        ChCliOnMsg90(index, in->Byte());
        break;
    }
    case 6: {
        const uint32_t index = in->Number();
        ChCliOnMsg91(index, in->Word());
        break;
    }
    case 7:
        for (uint32_t s = 0; s < 5; ++s) {
            counts[s] = in->Byte() % 34;
            for (uint32_t i = 0; i < counts[s] && i < 32; ++i)
                words[s][i] = in->Word();
        }
        ChCliOnMsg95(counts[0], words[0], counts[1], words[1], counts[2], words[2], counts[3], words[3], counts[4],
                     words[4]);
        break;
    case 8: {
        const uint32_t number = in->Word();
        ChCliOnMsg96(number, in->Word());
        break;
    }
    case 9: {
        const uint32_t number = in->Word();
        ChCliOnMsg9a(number, in->Byte());
        break;
    }
    case 10: {
        const AgentPosition point{in->Float(), in->Float(), in->Word(), in->Word()};
        ChCliOnMsg67(&point);
        break;
    }
    case 11: {
        const uint32_t byte = in->Byte(), v1 = in->Word(), v2 = in->Word();
        ChCliOnMsg99(byte, v1, v2, in->Word());
        break;
    }
    case 12: {
        const uint32_t byte = in->Byte();
        in->Name(name);
        ChCliOnMsg98(byte, name);
        break;
    }
    case 13: {
        uint32_t f[5];
        for (uint32_t &v : f)
            v = in->Word();
        ChCliOnMsg97(f[0], f[1], f[2], f[3], f[4]);
        break;
    }
    case 14: {
        ChCliMsgPair pairs[20] = {};
        const uint32_t a = in->Word(), b = in->Word(), count = in->Byte() % 20;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t w = in->Word();
            pairs[i] = {int32_t(int16_t(w & 0xFFFF)), int32_t(w) >> 16};
        }
        ChCliOnMsg92(a, b, count, pairs);
        ChCliOnMsg93(&pairs[0], a);
        break;
    }
    default: {
        const uint8_t shape = in->Byte();
        const uint32_t width = 32 * (shape % 4 + 1), height = shape / 4;
        const uint32_t n = uint32_t(in->size - in->at < 400 ? in->size - in->at : 400);
        CBitArray bits{4};
        ChCliExploredDecode(&bits, width, height, in->data + in->at, n);
        in->at += n;
        if (bits.count != width * height / 32)
            abort();
        break;
    }
    }
}

void MapFuzzQueries() {
    ChCliMapMarkerInfo info;
    for (uint32_t slot = 0; slot < 8; ++slot)
        g_mapFuzzSink = g_mapFuzzSink + ChCliGetMapMarker(slot, &info) + info.value2;
    uint32_t cursor = 0;
    while (ChCliMapMarkerEnum(&cursor, &info))
        g_mapFuzzSink = g_mapFuzzSink + info.index + (info.name ? info.name[0] : 0);
    for (uint32_t id = 0; id < 2100; id += 7)
        g_mapFuzzSink = g_mapFuzzSink + ChCliGetLocationBitsA(id) + ChCliGetLocationBitsB(id);
    AgentPosition position;
    ChCliGetMapPosition(&position);
    const ChCliExploredMap map = ChCliGetMapState();
    if (map.bits->count != uint64_t(map.width) * map.height / 32)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ChCliFuzzScope scope(MapFuzzReadUi);
    MapFuzzInput in{{data, size}};
    while (in.at < in.size) {
        MapFuzzStep(in.Byte(), &in);
        const ChCliExploredMap map = ChCliGetMapState();
        if (map.bits->count != uint64_t(map.width) * map.height / 32)
            abort();
    }
    MapFuzzQueries();
    return 0;
}
