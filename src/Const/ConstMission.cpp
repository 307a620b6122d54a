// The maps: one record per map id, the first map of each campaign, the maps
// each world-map page lists, and the two sets of maps with their own skill
// rules.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Builds constant map tables from data files that may be incomplete and serves them by index. Map
// records are spread into an array covering every map id, with defaults where no row exists.
// World-map pages share one array in which each page owns a block of fixed size, and a separate
// count tells how much of it is filled. Compile-time checks cover ids, ranges and order, so the
// getters only check their arguments.
constexpr uint32_t kWorldCount = 10;
constexpr uint32_t kRegionCount = 28;
constexpr uint32_t kMapTypeCount = 22;

struct MissionRow {
    uint32_t map;
    MissionDef def;
};
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr MissionRow kMissionRows[] = {
    {kConstMissionCount, {}},
#define MISSION(map, ...) {map, MissionDef{__VA_ARGS__}},
#include "Const/data/Mission.inc"
#undef MISSION
};
constexpr uint32_t kMissionRowCount = sizeof kMissionRows / sizeof kMissionRows[0];
// Rows may come in any order because kMissions places them by id; only repeats and ids out of
// range are refused. The check skips the sentinel in row 0.
static_assert(IConst::IdsUniqueBelow<kConstMissionCount>(kMissionRows, 1, [](const MissionRow &r) { return r.map; }),
              "data/Mission.inc: maps 0..876, each once");

constexpr bool MissionRowsValid() {
    for (uint32_t i = 1; i < kMissionRowCount; ++i) {
        const MissionDef &m = kMissionRows[i].def;
        // parentMap may equal kConstMissionCount, meaning no parent, and the text ids may equal
        // kConstTextNone. The other fields have no such value and must stay below their counts.
        if (m.campaign >= kConstCampaignCount || m.world >= kWorldCount || m.region >= kRegionCount ||
            m.type >= kMapTypeCount || m.parentMap > kConstMissionCount || m.nameId > kConstTextNone ||
            m.descriptionId > kConstTextNone)
            return false;
    }
    return true;
}
static_assert(MissionRowsValid(), "data/Mission.inc: a value is out of its range");

constexpr std::array<MissionDef, kConstMissionCount> kMissions = [] {
    std::array<MissionDef, kConstMissionCount> t{};
    // Zeroed fields would name map 0 as the parent and text 0 as the name, so the no-value markers
    // are set before the supplied rows go in.
    for (MissionDef &m : t) {
        m.parentMap = kConstMissionCount;
        m.nameId = m.descriptionId = kConstTextNone;
    }
    for (uint32_t i = 1; i < kMissionRowCount; ++i)
        t[kMissionRows[i].map] = kMissionRows[i].def;
    return t;
}();

struct CampaignRow {
    uint32_t campaign;
    MissionCampaignDef def;
};
constexpr CampaignRow kCampaigns[] = {
#define CAMPAIGN_MAP(campaign, first) {campaign, {first}},
#include "Const/data/MissionCampaign.inc"
#undef CAMPAIGN_MAP
};
static_assert(sizeof kCampaigns / sizeof kCampaigns[0] == kConstCampaignCount, "data/MissionCampaign.inc: 6 rows");

// ConstMissionGetCampaign indexes by campaign number, so row i must be campaign i. A firstMap
// equal to kConstMissionCount is accepted although it is no map id.
static_assert(IConst::EveryRow(kCampaigns,
                               [](const CampaignRow &r, uint32_t i) {
                                   return r.campaign == i && r.def.firstMap <= kConstMissionCount;
                               }),
              "data/MissionCampaign.inc: rows in order, maps 0..877");

struct MissionPageRow {
    uint32_t page;
    uint32_t map;
};
constexpr MissionPageRow kMissionPageRows[] = {
    {kConstWorldMapPageCount, kConstMissionCount},
#define PAGE_MAP(page, map) {page, map},
#include "Const/data/MissionPage.inc"
#undef PAGE_MAP
};
constexpr uint32_t kMissionPageRowCount = sizeof kMissionPageRows / sizeof kMissionPageRows[0];
// Capacity of each page, not the number of rows supplied. The total below repeats the same numbers
// and must change with them, as it sizes the shared array.
constexpr uint32_t kPageSizes[kConstWorldMapPageCount] = {362, 15, 168, 174, 123, 24, 9};
constexpr uint32_t kPageMapTotal = 362 + 15 + 168 + 174 + 123 + 24 + 9;

struct Pages {
    uint32_t maps[kPageMapTotal];
    uint32_t first[kConstWorldMapPageCount];
    uint32_t count[kConstWorldMapPageCount];
};

// Blocks start at the running sum of the capacities: page 0 at 0, page 1 at 362, page 2 at 377. A
// page with missing rows leaves zeros at the end of its block, and these look like map 0, so only
// count tells where the list ends.
constexpr Pages kPages = [] {
    Pages p{};
    uint32_t at = 0;
    for (uint32_t page = 0; page < kConstWorldMapPageCount; ++page) {
        p.first[page] = at;
        // Scans all rows for each page, so rows of different pages may be mixed in the data file.
        // The size test keeps an overlong page from spilling into the next block;
        // MissionPagesValid then rejects it.
        for (uint32_t i = 1; i < kMissionPageRowCount; ++i)
            if (kMissionPageRows[i].page == page && p.count[page] < kPageSizes[page])
                p.maps[at + p.count[page]++] = kMissionPageRows[i].map;
        at += kPageSizes[page];
    }
    return p;
}();

constexpr bool MissionPagesValid() {
    uint32_t perPage[kConstWorldMapPageCount] = {};
    uint32_t last[kConstWorldMapPageCount] = {};
    for (uint32_t i = 1; i < kMissionPageRowCount; ++i) {
        const MissionPageRow &row = kMissionPageRows[i];
        if (row.page >= kConstWorldMapPageCount || row.map >= kConstMissionCount)
            return false;
        // The previous map is compared only once the page has an entry; otherwise map 0 could
        // never come first, since last starts at 0.
        if (perPage[row.page] > 0 && row.map <= last[row.page])
            return false;
        last[row.page] = row.map;
        if (++perPage[row.page] > kPageSizes[row.page])
            return false;
    }
    return true;
}
static_assert(MissionPagesValid(), "data/MissionPage.inc: pages 0..6, maps 0..876 ascending, no page over its size");

}  // namespace

IConst::TableStatus IConstMission::Status() {
    return {"maps", kMissionRowCount - 1, kConstMissionCount};
}

IConst::TableStatus IConstMission::PageStatus() {
    // Leaves out the sentinel and compares the rows with the capacity of all pages together, 875.
    return {"world-map page lists", kMissionPageRowCount - 1, kPageMapTotal};
}

// A map without a data row yields the default record, not null. In test builds a row from
// TestMission takes precedence.
const MissionDef *ConstGetMission(uint32_t map) {
    ASSERT(map < kConstMissionCount);
#if VD_TEST_BUILD
    if (const MissionDef *row = IConst::TestMission(map))
        return row;
#endif
    return &kMissions[map];
}

const MissionCampaignDef *ConstMissionGetCampaign(uint32_t campaign) {
    ASSERT(campaign < kConstCampaignCount);
    return &kCampaigns[campaign].def;
}

// The maps are in ascending order. An empty page gives a count of 0 with a pointer that is still
// not null, so callers should test the count.
const uint32_t *ConstMissionGetWorldMaps(uint32_t page, uint32_t *count) {
    ASSERT(page < kConstWorldMapPageCount);
    ASSERT(count);
#if VD_TEST_BUILD
    if (const uint32_t *maps = IConst::TestWorldMaps(page, count))
        return maps;
#endif
    *count = kPages.count[page];
    return &kPages.maps[kPages.first[page]];
}

uint32_t ConstIsSealedDeckMap(uint32_t map) {
    // Map 796 and the fourteen maps 823..836, both ends included.
    return map == 796 || (map >= 823 && map <= 836) ? 1 : 0;
}

uint32_t ConstIsAllSkillsMap(uint32_t map) {
    // Five maps, 721..725, with both ends included.
    return map >= 721 && map <= 725 ? 1 : 0;
}
