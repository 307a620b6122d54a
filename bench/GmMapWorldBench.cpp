// The world map screen's frame at 1024 x 768 on the software device with
// one raster thread, beside the `-map` view's frame of the synthetic map
// 900001 on the same device in the same run (the two take turns in rounds
// of frames after a few untimed ones):
// - the close view over a 3 x 3 span of generated detail tiles with 40 tags
//   in sight (counter "close_ratio": its time a frame over the map view's;
//   goal within 1x);
// - the far view with all 362 tags of the row compact (counter
//   "far_ratio");
// and one tag placement pass over the row's 362 locations in the far view
// (counter "place_us": microseconds a pass).
// The row, its 362 locations and the tiles are fixture data: the product's
// own world map rows are not in the data yet.
// Figures (Release, 2026-12-31, a loaded machine): map view 692 ms a frame,
// close view 105 ms (close_ratio 0.15, 40 tags), far view 67 ms (far_ratio
// 0.10, 362 tags), one placement pass 41 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BenchGameWorld.h"
#include "Client/Mission/MsCliInt.h"
#include "Const/ConstTestRows.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Img/ImgApi.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kWarmFrames = 6, kTimedFrames = 12, kRounds = 2;
constexpr uint32_t kLocations = 362, kInSight = 40;
constexpr uint32_t kPlacePasses = 200;
// Row 0: 8 x 6 detail tiles over 4,096 x 3,072 world map pixels.
constexpr WorldDef kRow = {0, 8, 6, 2, 2, 512, 2, 2, 0, 0, 4096, 3072};
constexpr float kCentreX = 2048, kCentreY = 1536;

bench_game::World &TheWorld() {
    static bench_game::World world("gmworldmap");
    return world;
}

uint8_t g_known[112];
uint32_t g_hasPlayer = 0;
std::vector<uint8_t> g_tile;

const GmMapWorld kRules = {
    [] { return 1u; },
    [] { return 0u; },
    [] { return 0u; },
    // The current map: 100 x 80 world map pixels about the row's middle.
    [](MapRect *out) { *out = MapRect{0, 0, 9600, 7680}; },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_known;
        return g_known;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};
const GmMapTileFiles kTiles = {
    [](uint32_t, uint32_t, uint32_t) -> FileName { return u"tile"; },
    [](FileName) { return reinterpret_cast<HFile>(uintptr_t(1)); },
    [](HFile) { return 1u; },
    [](HFile, uint32_t *size) -> void * {
        *size = uint32_t(g_tile.size());
        return g_tile.data();
    },
    [](HFile, void *) {},
    [](HFile) {},
};
float g_zoom = 1;
const GmMapWindowServices kServices = {
    [] { return g_zoom; },
    [](float z) { g_zoom = z; },
    [] { return 0u; },
    [](Vec2 *game) {
        *game = Vec2{4800, 3840};  // the middle of the current map
        return g_hasPlayer;
    },
    [] { return 0u; },
    [](uint32_t) {},
    [](uint32_t) { return Vec2{0.6f, 0.8f}; },
    [](uint32_t, CArray<uint32_t> *) {},
    [](uint32_t, Vec2 *) { return 0u; },
    [](uint32_t) { return 0xFFFFFFFFu; },
    [] { return 0u; },
    [](uint32_t, uint32_t) {},
    [] { return 0u; },
    [](const Vec2 &) {},
};

// A 512 x 512 tile of one colour, as a detail tile's file holds it.
std::vector<uint8_t> Tile() {
    std::vector<uint32_t> texels(512 * 512, 0xFF30A050u);
    const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
    CArray<uint8_t> bytes{};
    ImgFileWriteMemory(u"t.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{512, 512}, 1, &bytes);
    std::vector<uint8_t> out(bytes.data, bytes.data + bytes.count);
    ArrayDestroy(&bytes);
    return out;
}

// The row, its locations (the first 40 within the close view about the
// middle, the others spread over the rest) and the current map 0.
void SupplyRows() {
    std::memset(g_known, 0xFF, sizeof g_known);
    ConstSupplyWorldForTest(0, kRow);
    std::vector<uint32_t> maps;
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (uint32_t m = 0; m < kLocations; ++m) {
        MissionDef r{};
        r.world = 0;
        r.type = 5;
        r.worldState = 4;
        r.parentMap = 877;
        r.nameId = 1;
        if (m < kInSight) {
            r.iconX = int32_t(kCentreX - 450 + float(next(900)));
            r.iconY = int32_t(kCentreY - 330 + float(next(660)));
        } else {
            do {
                r.iconX = int32_t(next(4000)) + 48;
                r.iconY = int32_t(next(3000)) + 36;
            } while (std::abs(r.iconX - int32_t(kCentreX)) < 800 && std::abs(r.iconY - int32_t(kCentreY)) < 600);
        }
        if (m == 0) {
            const uint32_t rect[4] = {2000, 1496, 2100, 1576};
            std::memcpy(r.rect, rect, sizeof rect);
        }
        ConstSupplyMissionForTest(m, r);
        maps.push_back(m);
    }
    ConstSupplyWorldMapsForTest(0, maps.data(), uint32_t(maps.size()));
    MsCliGetContext()->mapId = 0;
}

// The world map screen open in one view: close with a player, far without.
struct Screen {
    HFrame frame = 0;
    explicit Screen(bool close) {
        g_hasPlayer = close ? 1 : 0;
        WorldMapForgetPlayerForTest();
        frame = FrCreate(0, 0xa0, 133, WorldMapProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{float(kW), float(kH)};
        FrSetRect(frame, &at, &size);
        FrSendMsg(frame, kWorldMapMsgShown, 1, nullptr);
    }
    ~Screen() {
        FrDestroy(frame);
        bench_ui::Frame(16);
    }
};

double MapViewFrames(bool *ok) {
    if (!GvMapViewBegin(u"900001")) {
        *ok = false;
        return 0.0;
    }
    bench_game::Frames(kWarmFrames);
    const double seconds = bench_game::Frames(kTimedFrames);
    GvMapViewEnd();
    return seconds;
}

double ScreenFrames(bool close, bool *ok, uint32_t *tags) {
    const Screen s(close);
    bench_game::Frames(kWarmFrames);
    const double seconds = bench_game::Frames(kTimedFrames);
    const GmWorldMapStatus status = WorldMapGetStatus(s.frame);
    *ok = *ok && status.mode == (close ? kWorldMapClose : kWorldMapFar);
    *tags = 0;
    for (uint32_t m = 0; m < kLocations; ++m)
        *tags += FrGetChild(s.frame, int32_t(m + 8)) ? 1 : 0;
    return seconds;
}

// One placement pass over every location of the row, as a guild change
// asks for it, in the far view where every tag exists.
double PlacePass() {
    const Screen s(false);
    bench_game::Frames(kWarmFrames);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kPlacePasses; ++i)
        FrSendUiMsg(UI_MSG_GUILD_LEFT, 0, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPlacePasses;
}

void BM_WorldMapFrame(benchmark::State &state) {
    const bench_game::Screen screen(state, TheWorld(), kW, kH);
    if (!screen)
        return;
    SupplyRows();
    g_tile = Tile();
    GmMapSetWorldForTest(&kRules);
    GmMapSetTileFilesForTest(&kTiles);
    GmMapSetWindowServices(&kServices);
    bool ok = true;
    double map = 0, close = 0, far = 0, place = 0;
    uint32_t closeTags = 0, farTags = 0;
    for (auto _ : state) {
        for (uint32_t round = 0; round < kRounds; ++round) {
            map += MapViewFrames(&ok);
            close += ScreenFrames(true, &ok, &closeTags);
            far += ScreenFrames(false, &ok, &farTags);
        }
        place = PlacePass();
    }
    GmMapSetWindowServices(nullptr);
    GmMapSetTileFilesForTest(nullptr);
    GmMapSetWorldForTest(nullptr);
    ConstClearTestRowsForTest();
    if (!ok)
        state.SkipWithError("map 900001 or the screen's views do not open");
    const double frames = double(kTimedFrames) * kRounds * double(state.iterations());
    state.counters["map_ms"] = map / frames * 1000.0;
    state.counters["close_ms"] = close / frames * 1000.0;
    state.counters["far_ms"] = far / frames * 1000.0;
    state.counters["close_ratio"] = map > 0 ? close / map : 0;
    state.counters["far_ratio"] = map > 0 ? far / map : 0;
    state.counters["close_tags"] = closeTags;
    state.counters["far_tags"] = farTags;
    state.counters["place_us"] = place * 1e6;
}
BENCHMARK(BM_WorldMapFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
